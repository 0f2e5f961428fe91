/*
 * Lays out the window's top bar as one row of fixed height: menu button, title, a slot for context
 * actions, then back and forward. The background is painted from the current theme on every paint,
 * while the title's colour sits in the label's palette and has to be set again by applyTheme().
 * That runs on theme, palette and parent changes.
 */
#include "app/controls/app_bar.h"

#include "app/controls/app_bar_button.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_follower.h"
#include "app/theme/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace veloran {

namespace {
constexpr char32_t menuGlyph = 0xE5D2;
constexpr char32_t backGlyph = 0xE5C4;
constexpr char32_t forwardGlyph = 0xE5C8;
} // namespace

AppBar::AppBar(QWidget* parent)
    : QWidget(parent)
    , menuButton_(
          new AppBarButton(IconGlyph {menuGlyph, false}, QStringLiteral("Main Menu"), {}, this))
    , title_(new QLabel(this))
    , contextActions_(new QHBoxLayout)
    , backButton_(new AppBarButton(
          IconGlyph {backGlyph, true}, QStringLiteral("Back"), AppAction::back, this))
    , forwardButton_(new AppBarButton(
          IconGlyph {forwardGlyph, true}, QStringLiteral("Forward"), AppAction::forward, this))
{
    setObjectName(QStringLiteral("appBar"));
    menuButton_->setObjectName(QStringLiteral("mainMenuButton"));
    menuButton_->setLeading(true);
    backButton_->setObjectName(QStringLiteral("backButton"));
    forwardButton_->setObjectName(QStringLiteral("forwardButton"));
    title_->setObjectName(QStringLiteral("appBarTitle"));
    // Keeps a title that contains markup, such as "<b>", from being rendered as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(typeScaleFont(TypeScale::titleLarge, title_->font()));
    // Ignored takes the text's width out of the layout, so a long title is cut off instead of
    // forcing the bar and its window wider. The stretch of 1 below gives the label all the spare
    // room.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(barHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    row->addWidget(menuButton_);
    row->addSpacing(12);
    row->addWidget(title_, 1);
    contextActions_->setContentsMargins(0, 0, 0, 0);
    contextActions_->setSpacing(4);
    // contextActions_ was made without a parent; from here on the row owns it.
    row->addLayout(contextActions_);
    row->addWidget(backButton_);
    row->addWidget(forwardButton_);
    followTheme(this, [this](const AppTheme&) { applyTheme(); });
}

QString AppBar::title() const
{
    return title_->text();
}

void AppBar::setTitle(const QString& title)
{
    title_->setText(title);
}

void AppBar::addContextAction(QWidget* button)
{
    // Buttons appear in the order they are added, left of the back button, and the layout makes
    // them children of the bar.
    contextActions_->addWidget(button);
}

void AppBar::refreshHints()
{
    // The search covers all descendants, so an AppBarButton added as a context action is refreshed
    // too.
    for (AppBarButton* button : findChildren<AppBarButton*>())
        button->refreshHint();
}

QSize AppBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), barHeight);
}

void AppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), appThemeOf(this).colorScheme.inversePrimary);
}

void AppBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyTheme() sets the palette of the label and not of the bar, so it does not bring this
    // event back on itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTheme();
}

void AppBar::applyTheme()
{
    // Starts from the label's own palette so that only the text colour changes.
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, appThemeOf(this).colorScheme.onSurface);
    title_->setPalette(palette);
    update();
}

} // namespace veloran
