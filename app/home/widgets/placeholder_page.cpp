/*
 * Builds a scrollable page with an icon, a title and a fixed message in one centred column. The
 * labels keep their colours in their own palettes, so the page writes these again when its palette
 * or parent changes. The icon reads its colour while painting and needs just a repaint.
 */
#include "app/home/widgets/placeholder_page.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/transparent_scroll_content.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr int iconSize = 96;

class PlaceholderIcon : public QWidget
{
public:
    PlaceholderIcon(IconGlyph glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        // The fixed square also keeps the layout from stretching the glyph.
        setFixedSize(iconSize, iconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintIconGlyph(painter, rect(), m_glyph, IconFill::filled,
            appThemeOf(this).colorScheme.primary, layoutDirection());
    }

private:
    IconGlyph m_glyph;
};

QLabel* centredLabel(const QString& text, TypeScale scale, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text shows a title such as "<b>" literally instead of letting Qt detect markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(typeScaleFont(scale, label->font()));
    return label;
}

} // namespace

const QString PlaceholderPage::underConstructionText
    = QStringLiteral("This page is under construction.");

PlaceholderPage::PlaceholderPage(const QString& title, IconGlyph icon, QWidget* parent)
    : QScrollArea(parent)
    , m_title(title)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("placeholderPage"));
    setFrameShape(QFrame::NoFrame);
    // The content grows to the viewport's size, which gives the two equal stretches space to share
    // and so centres the column vertically.
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    m_iconView = new PlaceholderIcon(icon, content);
    column->addWidget(m_iconView, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_titleLabel = centredLabel(title, TypeScale::headlineMedium, content);
    column->addWidget(m_titleLabel);
    column->addSpacing(12);
    m_messageLabel = centredLabel(underConstructionText, TypeScale::bodyLarge, content);
    column->addWidget(m_messageLabel);
    column->addStretch(1);
    setTransparentScrollContent(this, content);
    viewport()->setAutoFillBackground(false);
    // Runs last because it dereferences both labels and the icon view.
    applyTheme();
}

void PlaceholderPage::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // The colours are looked up through this widget, so a new parent may bring another theme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTheme();
}

void PlaceholderPage::applyTheme()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, colors.onSurface);
    m_titleLabel->setPalette(title);
    QPalette message = m_messageLabel->palette();
    message.setColor(QPalette::WindowText, colors.onSurfaceVariant);
    m_messageLabel->setPalette(message);
    m_iconView->update();
}

} // namespace veloran
