/*
 * Builds and paints the magnification control: two icon buttons around a text label, with the
 * widget drawing its own rounded background. Clicks are only passed on as signals; the number
 * shown changes when the owner calls setMagnification, which also decides which buttons are
 * enabled. Theme changes reach applyTheme through a ThemeFollower. It stores old and new colours
 * as pairs, and painting reads them through fillColor and outlineColor at the animation's current
 * progress.
 */
#include "app/magnifier/widgets/magnifying_glass_pill.h"

#include "app/magnifier/magnifying_glass_layout.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/theme_follower.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>

namespace veloran {

namespace {

constexpr char32_t lessGlyph = 0xE15B;
constexpr char32_t moreGlyph = 0xE145;
constexpr double outlineWidth = 1.75;
constexpr int colorChangeMs = 200;

// Interpolates each channel linearly, alpha included: t = 0 gives `from`, t = 1 gives `to`, and a
// red of 0.2 going to 0.6 is 0.3 at t = 0.25.
QColor mixed(const QColor& from, const QColor& to, qreal t)
{
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())),
        float(mix(from.greenF(), to.greenF())), float(mix(from.blueF(), to.blueF())),
        float(mix(from.alphaF(), to.alphaF())));
}

QEasingCurve fastOutSlowIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0), QPointF(0.2, 1), QPointF(1, 1));
    return curve;
}

QToolButton* pillButton(QWidget* parent, const QString& text, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    // Without a focus policy a click on the pill leaves the keyboard focus where it was.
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
    , m_colors(new QVariantAnimation(this))
{
    // The animated value is a mixing fraction, not a colour, so one animation drives both the fill
    // and the outline.
    m_colors->setStartValue(0.0);
    m_colors->setEndValue(1.0);
    m_colors->setDuration(colorChangeMs);
    m_colors->setEasingCurve(fastOutSlowIn());
    connect(m_colors, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setObjectName(QStringLiteral("magnifyingGlassPill"));
    // Qt does not fill the background, so the corners outside the stadium keep showing what lies
    // beneath.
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

void MagnifyingGlassPill::setMagnification(double magnification)
{
    m_label->setText(magnificationLabel(magnification));
    m_less->setEnabled(steppedMagnification(false, magnification).has_value());
    m_more->setEnabled(steppedMagnification(true, magnification).has_value());
    // The new text may be wider or narrower than the old, so the pill takes its new size hint at
    // once.
    adjustSize();
}

// Icons and label text switch to the new colour immediately; only the fill and the outline are
// animated.
void MagnifyingGlassPill::applyTheme()
{
    const AppTheme& theme = appThemeOf(this);
    const QColor foreground = theme.colorScheme.onSurface;
    m_less->setIcon(glyphIcon(IconGlyph {lessGlyph, false}, IconFill::outlined, foreground));
    m_more->setIcon(glyphIcon(IconGlyph {moreGlyph, false}, IconFill::outlined, foreground));
    // The application's style sheet would win over a palette.
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(foreground.name(QColor::HexArgb)));

    const QColor fill = popoverBackgroundColor(theme);
    const QColor outline = popoverBorderColor(theme);
    // A theme change that leaves both colours alone must not restart or cut short a running
    // transition.
    if (fill == m_fill && outline == m_outline)
        return;
    // The first call finds m_fill invalid and has no old colour to start from, so it takes the
    // other branch.
    if (m_fill.isValid() && isVisible()) {
        // From what is painted now, also when a change comes during a change.
        m_fromFill = fillColor();
        // Both current colours must be read before the targets are overwritten and the animation
        // stopped, because fillColor and outlineColor depend on them.
        m_fromOutline = outlineColor();
        m_fill = fill;
        m_outline = outline;
        // start() does nothing on a running animation, so it is stopped first to begin again from
        // 0.
        m_colors->stop();
        m_colors->start();
    } else {
        // With both ends equal the mix is constant, so even an animation still running gives the
        // new colour.
        m_fill = m_fromFill = fill;
        m_outline = m_fromOutline = outline;
    }
    update();
}

QColor MagnifyingGlassPill::fillColor() const
{
    if (m_colors->state() != QAbstractAnimation::Running)
        return m_fill;
    return mixed(m_fromFill, m_fill, m_colors->currentValue().toReal());
}

QColor MagnifyingGlassPill::outlineColor() const
{
    if (m_colors->state() != QAbstractAnimation::Running)
        return m_outline;
    return mixed(m_fromOutline, m_outline, m_colors->currentValue().toReal());
}

void MagnifyingGlassPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the outer half of the outline (0.875) and for the shadow one pixel
    // lower. A pill 36 high gets a box 33 high with a radius of 16.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    const double radius = box.height() / 2;
    // A light raised shadow under the stadium.
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1), radius, radius);
    painter.fillPath(shadow, QColor(0, 0, 0, 40));
    QPainterPath stadium;
    stadium.addRoundedRect(box, radius, radius);
    painter.fillPath(stadium, fillColor());
    painter.strokePath(stadium, QPen(outlineColor(), outlineWidth));
}

} // namespace veloran
