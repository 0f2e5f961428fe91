/*
 * Lays out the window's top row and paints its background. The constructor fixes the order of the
 * buttons and leaves an empty inner layout, which addContextAction() fills later. Colours come
 * from the theme at two points: paintEvent() reads the background afresh, while applyTheme()
 * copies the text colour into the title's palette and so has to run again after each theme,
 * palette or parent change.
 */
#include "app/widgets/app_bar.h"

#include "app/theme/typography.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/theme_follower.h"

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

// The menu button gets no action, so its tooltip is the bare label, while Back and Forward also
// show their shortcut.
AppBar::AppBar(QWidget* parent)
    : QWidget(parent)
    , m_menuButton(
          new AppBarButton(IconGlyph {menuGlyph, false}, QStringLiteral("Main Menu"), {}, this))
    , m_title(new QLabel(this))
    , m_contextActions(new QHBoxLayout)
    , m_backButton(new AppBarButton(
          IconGlyph {backGlyph, true}, QStringLiteral("Back"), AppAction::back, this))
    , m_forwardButton(new AppBarButton(
          IconGlyph {forwardGlyph, true}, QStringLiteral("Forward"), AppAction::forward, this))
{
    setObjectName(QStringLiteral("appBar"));
    m_menuButton->setObjectName(QStringLiteral("mainMenuButton"));
    m_menuButton->setLeading(true);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(typeScaleFont(TypeScale::titleLarge, m_title->font()));
    // Ignored keeps a long title from widening the bar: the label claims no width of its own and
    // takes what the stretch factor of 1 leaves it.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(barHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    row->addWidget(m_menuButton);
    row->addSpacing(12);
    row->addWidget(m_title, 1);
    m_contextActions->setContentsMargins(0, 0, 0, 0);
    m_contextActions->setSpacing(4);
    // Added while still empty, to hold the place between the title and Back for buttons that come
    // later.
    row->addLayout(m_contextActions);
    row->addWidget(m_backButton);
    row->addWidget(m_forwardButton);
    followTheme(this, [this](const AppTheme&) { applyTheme(); });
}

QString AppBar::title() const
{
    return m_title->text();
}

void AppBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void AppBar::addContextAction(QWidget* button)
{
    m_contextActions->addWidget(button);
}

void AppBar::refreshHints()
{
    // The search covers all descendants, so an AppBarButton added through addContextAction() is
    // refreshed too; widgets of other types are passed over.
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
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTheme();
}

void AppBar::applyTheme()
{
    // The colour is set on the label and not on the bar, so this sends the bar no PaletteChange
    // and changeEvent() does not call back into here.
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, appThemeOf(this).colorScheme.onSurface);
    m_title->setPalette(palette);
    update();
}

} // namespace veloran
