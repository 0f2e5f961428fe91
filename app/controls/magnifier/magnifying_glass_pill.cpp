/*
 * Draws a small rounded strip with two step buttons around a text label, showing a magnification
 * value that is handed in from outside. A click changes nothing here: it is passed on as
 * lessRequested or moreRequested, and the label and buttons follow when setMagnification is called
 * with the new value. Theme colours reach the buttons and label through applyTheme, while
 * paintEvent looks them up again for the background and border.
 */
#include "app/controls/magnifier/magnifying_glass_pill.h"

#include "app/controls/auto_dismiss_tooltip.h"
#include "app/models/magnifying_glass_layout.h"
#include "app/theme/app_theme.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/theme_follower.h"
#include "app/theme/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace veloran {

namespace {

constexpr char32_t lessGlyph = 0xE15B;
constexpr char32_t moreGlyph = 0xE145;
constexpr double outlineWidth = 1.75;

QToolButton* pillButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    // Clicking a step must not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    new AutoDismissTooltip(button, text);
    return button;
}

} // namespace

MagnifyingGlassPill::MagnifyingGlassPill(QWidget* parent)
    : QWidget(parent)
    , m_less(pillButton(this, QStringLiteral("Less Magnification"), "lessMagnification"))
    , m_label(new QLabel(this))
    , m_more(pillButton(this, QStringLiteral("More Magnification"), "moreMagnification"))
{
    setObjectName(QStringLiteral("magnifyingGlassPill"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_label->setObjectName(QStringLiteral("magnificationLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(typeScaleFont(TypeScale::labelMedium, m_label->font()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    row->addWidget(m_less);
    row->addWidget(m_label);
    row->addWidget(m_more);
    connect(m_less, &QToolButton::clicked, this, &MagnifyingGlassPill::lessRequested);
    connect(m_more, &QToolButton::clicked, this, &MagnifyingGlassPill::moreRequested);
    new ThemeFollower(this, [this](const AppTheme&) { applyTheme(); });
}

// steppedMagnification gives no value when there is no further step in that direction, which
// disables the button at that end of the range.
void MagnifyingGlassPill::setMagnification(double magnification)
{
    m_label->setText(magnificationLabel(magnification));
    m_less->setEnabled(steppedMagnification(false, magnification).has_value());
    m_more->setEnabled(steppedMagnification(true, magnification).has_value());
    // A new text can change the label's width, so the pill takes its preferred size again.
    adjustSize();
}

void MagnifyingGlassPill::applyTheme()
{
    const AppTheme& theme = appThemeOf(this);
    const QColor foreground = theme.colorScheme.onSurface;
    m_less->setIcon(glyphIcon(IconGlyph {lessGlyph, false}, IconFill::outlined, foreground));
    m_more->setIcon(glyphIcon(IconGlyph {moreGlyph, false}, IconFill::outlined, foreground));
    // The application's style sheet would win over a palette.
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(foreground.name(QColor::HexArgb)));
    update();
}

void MagnifyingGlassPill::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The extra pixel at the bottom leaves room for the shadow, which is shifted down by 1. At a
    // height of 36 the box runs from 1 to 34 and the shadow to 35, with a radius of 16.5. The
    // outline is centred on the edge, so 0.875 of it lies outside the box, within the 1 pixel
    // inset.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    const double radius = box.height() / 2;
    // A light raised shadow under the stadium.
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1), radius, radius);
    painter.fillPath(shadow, QColor(0, 0, 0, 40));
    QPainterPath stadium;
    stadium.addRoundedRect(box, radius, radius);
    painter.fillPath(stadium, popoverBackgroundColor(theme));
    painter.strokePath(stadium, QPen(popoverBorderColor(theme), outlineWidth));
}

} // namespace veloran
