/*
 * Draws and runs a drawer that slides over its parent widget, with a darkened backdrop around the
 * panel. Each opening rebuilds the rows from the destination table, so the selection and the quit
 * row are current, then moves the focus into the menu and starts the animation. A single value,
 * m_openness from 0 to 1, drives both the panel's position and the backdrop's darkness. m_open
 * flips at once when opening or closing starts, while the widget itself is hidden only after the
 * closing animation has finished.
 */
#include "app/shell/widgets/side_menu.h"

#include "app/shell/destinations.h"
#include "app/shell/widgets/side_menu_destination.h"
#include "app/shell/widgets/side_menu_quit_row.h"
#include "app/shell/widgets/todo_navigation_drawer_destination.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/transparent_scroll_content.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace veloran {

namespace {

constexpr qreal cornerRadius = 16;
constexpr qreal scrimOpacity = 0.54;
constexpr int dividerIndent = 28;

class DrawerPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = rect();
        // Rounded on the side facing the content only.
        const bool leftToRight = layoutDirection() == Qt::LeftToRight;
        // The shape is made 16 wider than the panel on the window's edge, where the clip cuts its
        // corners off. In a panel 300 wide, read left to right, it runs from -16 to 300, so only
        // the right corners show as round.
        const QRectF rounded = leftToRight ? area.adjusted(-cornerRadius, 0, 0, 0)
                                           : area.adjusted(0, 0, cornerRadius, 0);
        QPainterPath shape;
        shape.addRoundedRect(rounded, cornerRadius, cornerRadius);
        painter.setClipRect(area);
        painter.fillPath(shape, appThemeOf(this).colorScheme.surfaceContainerLow);
    }
};

class DrawerDivider : public QWidget
{
public:
    explicit DrawerDivider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A line one pixel high in the middle of the 16 pixel strip. In a divider 300 wide it
        // starts at 28 and is 300 - 56 = 244 long.
        painter.fillRect(QRect(dividerIndent, height() / 2, width() - 2 * dividerIndent, 1),
            appThemeOf(this).colorScheme.outlineVariant);
    }
};

} // namespace

const QString SideMenu::headerText = QStringLiteral("Veloran");

SideMenu::SideMenu(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
    , m_panel(new DrawerPanel(this))
    , m_scroll(new QScrollArea(m_panel))
{
    setObjectName(QStringLiteral("sideMenu"));
    // Keeps mouse events on the menu from travelling on to the parent widget under it.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    m_panel->setObjectName(QStringLiteral("sideMenuPanel"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The panel draws the background; the list lies on it.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 12, 0, 12);
    panelLayout->addWidget(m_scroll);

    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setOpenness(value.toReal()); });
    // The signal comes at the end of both directions, so m_open tells them apart: only a closed
    // menu is hidden.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_open)
            hide();
    });

    // No layout of the parent manages the menu, so it learns of size changes by filtering the
    // parent's events. The parent must not be null.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

SideMenu::~SideMenu() = default;

SideMenuDestination* SideMenu::destination(int index) const
{
    const auto it = m_destinations.find(index);
    return it == m_destinations.end() ? nullptr : it->second;
}

void SideMenu::build(int selectedIndex, bool showQuitRow)
{
    // The old rows live until the old column is deleted below. Their pointers are dropped first,
    // so none is left dangling.
    m_destinations.clear();
    m_quitRow = nullptr;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QLabel(headerText, column);
    header->setTextFormat(Qt::PlainText);
    QFont headerFont = typeScaleFont(TypeScale::bodyMedium, header->font());
    headerFont.setWeight(QFont::Bold);
    header->setFont(headerFont);
    header->setContentsMargins(28, 16, 16, 10);
    layout->addWidget(header);

    const auto& table = appDestinations();
    for (int i = 0; i < rootDestinationCount; ++i) {
        const AppDestination& entry = table[size_t(i)];
        if (entry.startsGroup)
            layout->addWidget(new DrawerDivider(column));
        SideMenuDestination* row = entry.isToDo
            ? new ToDoNavigationDrawerDestination(
                entry.icon, entry.selectedIcon, entry.label, column)
            : new SideMenuDestination(entry.icon, entry.selectedIcon, entry.label, column);
        // A disabled row emits no clicks, so a to-do destination can't be chosen, and open()
        // doesn't give it the focus.
        row->setEnabled(!entry.isToDo);
        row->setSelected(i == selectedIndex);
        connect(row, &QAbstractButton::clicked, this, [this, i] { emit destinationSelected(i); });
        layout->addWidget(row);
        m_destinations[i] = row;
    }
    if (showQuitRow) {
        const AppDestination& quit = table[size_t(quitDestinationIndex)];
        layout->addWidget(new DrawerDivider(column));
        m_quitRow = new SideMenuQuitRow(quit.icon, quit.label, column);
        connect(m_quitRow, &QAbstractButton::clicked, this, &SideMenu::quitRequested);
        layout->addWidget(m_quitRow);
    }
    layout->addStretch(1);
    column->setAutoFillBackground(false);
    // takeWidget() gives the ownership back, so the previous column is deleted here together with
    // its rows. On the first build it answers null, and deleting that does nothing.
    delete m_scroll->takeWidget();
    setTransparentScrollContent(m_scroll, column);
    followTheme(header, [header](const AppTheme& theme) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSurface);
        header->setPalette(palette);
    });
}

void SideMenu::open(int selectedIndex, bool showQuitRow)
{
    // Opening an open menu does nothing at all: the rows and the selection stay as they were.
    if (m_open)
        return;
    build(selectedIndex, showQuitRow);
    m_open = true;
    // Remembered before a row takes the focus, so that close() can give it back.
    m_previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
    // When the selected row is disabled or does not exist, the focus goes to the home row, so that
    // the keyboard, Escape included, still reaches the menu.
    if (SideMenuDestination* selected = destination(selectedIndex);
        selected && selected->isEnabled())
        selected->setFocus(Qt::PopupFocusReason);
    else if (SideMenuDestination* home = destination(homeDestinationIndex))
        home->setFocus(Qt::PopupFocusReason);
    emit openChanged(true);
    m_animation->stop();
    // Starts from the present position, not from 0. If the menu is reopened when closing has
    // brought it to 0.4, it slides from 0.4 to 1 without a jump.
    m_animation->setStartValue(m_openness);
    m_animation->setEndValue(1.0);
    m_animation->start();
}

void SideMenu::close()
{
    if (!m_open)
        return;
    m_open = false;
    // The focus goes back as the slide starts, not when it ends, and only to a widget that still
    // exists and is visible.
    if (m_previousFocus && m_previousFocus->isVisible())
        m_previousFocus->setFocus(Qt::PopupFocusReason);
    emit openChanged(false);
    m_animation->stop();
    m_animation->setStartValue(m_openness);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void SideMenu::setOpenness(qreal value)
{
    m_openness = value;
    placePanel();
    update();
}

void SideMenu::placePanel()
{
    // At least 56 pixels of backdrop stay free beside the panel for a closing click. In a window
    // 300 wide the panel is at most 244; at that width and openness 0.5, 122 pixels show, so x is
    // -122 from left to right and 178 from right to left. A window narrower than 56 gives a width
    // of 0, not a negative one.
    const int width = std::min(panelWidth, std::max(0, this->width() - 56));
    const int shown = qRound(width * m_openness);
    const int x = layoutDirection() == Qt::LeftToRight ? shown - width : this->width() - shown;
    m_panel->setGeometry(x, 0, width, height());
}

bool SideMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed: the event still goes on to the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

void SideMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The backdrop fades with the slide: at openness 0.5 its opacity is 0.27.
    painter.fillRect(rect(), withOpacity(Qt::black, scrimOpacity * m_openness));
}

void SideMenu::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panel that no row took also arrive here; they are accepted but leave the menu
    // open.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
    event->accept();
}

void SideMenu::keyPressEvent(QKeyEvent* event)
{
    // A key press that the focused row doesn't accept comes up to the menu, which is how Escape
    // works although the menu itself takes no focus.
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veloran
