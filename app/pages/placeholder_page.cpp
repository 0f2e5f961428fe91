/*
 * Builds a scrollable page with an icon, a title and a fixed message in one centred column. The
 * constructor creates the three widgets and then calls applyTheme(), which colours the two labels
 * through their palettes and repaints the icon. changeEvent() calls applyTheme() again when the
 * palette or the parent changes.
 */
#include "app/pages/placeholder_page.h"

#include "app/controls/transparent_scroll_content.h"
#include "app/theme/app_theme.h"
#include "app/theme/typography.h"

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
        , glyph_(glyph)
    {
        setFixedSize(iconSize, iconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint and not stored, so after a theme change the icon
        // needs no more than an update().
        paintIconGlyph(painter, rect(), glyph_, IconFill::filled,
            appThemeOf(this).colorScheme.primary, layoutDirection());
    }

private:
    IconGlyph glyph_;
};

QLabel* centredLabel(const QString& text, TypeScale scale, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // With plain text, markup characters in a title show as they are instead of being read as rich
    // text.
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
    , title_(title)
    , icon_(icon)
{
    setObjectName(QStringLiteral("placeholderPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // This stretch and the equal one at the end centre the column vertically. They have space to
    // share because a resizable widget grows to fill the viewport.
    column->addStretch(1);
    iconView_ = new PlaceholderIcon(icon, content);
    column->addWidget(iconView_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    titleLabel_ = centredLabel(title, TypeScale::headlineMedium, content);
    column->addWidget(titleLabel_);
    column->addSpacing(12);
    messageLabel_ = centredLabel(underConstructionText, TypeScale::bodyLarge, content);
    column->addWidget(messageLabel_);
    column->addStretch(1);
    setTransparentScrollContent(this, content);
    viewport()->setAutoFillBackground(false);
    // Must come after the icon and both labels exist, since applyTheme() dereferences them
    // unchecked.
    applyTheme();
}

void PlaceholderPage::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // applyTheme() sets the palettes of the child labels, not of this page, so it does not trigger
    // another PaletteChange here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTheme();
}

void PlaceholderPage::applyTheme()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPalette title = titleLabel_->palette();
    title.setColor(QPalette::WindowText, colors.onSurface);
    titleLabel_->setPalette(title);
    QPalette message = messageLabel_->palette();
    message.setColor(QPalette::WindowText, colors.onSurfaceVariant);
    messageLabel_->setPalette(message);
    iconView_->update();
}

} // namespace veloran
