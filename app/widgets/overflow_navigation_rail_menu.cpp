/*
 * Shows a column of buttons floating on the window, one for each item it is given. Picks and
 * wishes to close are only signalled; the receiver has to hide and delete the menu. From
 * construction to destruction it filters the events of the whole application, so that Escape and
 * presses elsewhere are noticed wherever they land. Arrow keys are ignored by the buttons and so
 * reach the menu, which moves the focus between them.
 */
#include "app/widgets/overflow_navigation_rail_menu.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/theme_follower.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace veloran {

namespace {
constexpr int itemHeight = 48;
constexpr int itemPadding = 12;
constexpr int iconExtent = 24;
constexpr int menuPadding = 8;
constexpr int menuMinWidth = 112;
constexpr int menuMaxWidth = 280;
} // namespace

OverflowNavigationRailMenuItem::OverflowNavigationRailMenuItem(
    int position, RailIconPainter icon, const QString& label, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_position(position)
    , m_icon(std::move(icon))
    , m_selected(selected)
{
    // The position is the one in the full destination list, not the row in the menu, so the name
    // does not depend on how many entries are on the rail.
    setObjectName(QStringLiteral("overflow-navigation-rail-menu-%1").arg(position));
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Set on the widget, so that sizeHint() and paintEvent() measure and draw with the same font.
    setFont(typeScaleFont(TypeScale::labelLarge, font()));
}

// Icon and paddings take 60 pixels beside the text. A text of 30 would give 90 and is raised to
// 112; one of 300 would give 360 and is cut to 280, where paintEvent() elides it.
QSize OverflowNavigationRailMenuItem::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    const int width
        = int(std::ceil(itemPadding + iconExtent + itemPadding + textWidth + itemPadding));
    return QSize(std::clamp(width, menuMinWidth, menuMaxWidth), itemHeight);
}

// Other keys are not passed to QAbstractButton, which would handle the arrow keys itself instead
// of letting them reach the menu.
void OverflowNavigationRailMenuItem::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event->key()) && event->modifiers() == Qt::NoModifier) {
        // Repeats of a held key are swallowed without another click.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    // Arrow keys go to the menu.
    event->ignore();
}

void OverflowNavigationRailMenuItem::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected)
        painter.fillRect(rect(), colors.secondaryContainer);
    const QColor foreground = m_selected ? colors.onSecondaryContainer : colors.onSurface;
    // Pressed and focused items get the same strong tint; the weaker one is for hovering without
    // focus.
    if (isDown())
        painter.fillRect(rect(), withOpacity(foreground, 0.12));
    else if (underMouse() || hasFocus())
        painter.fillRect(rect(), withOpacity(foreground, hasFocus() ? 0.12 : 0.08));

    const QRectF iconBox(itemPadding, (height() - iconExtent) / 2.0, iconExtent, iconExtent);
    if (m_icon)
        m_icon(
            painter, iconBox, m_selected ? colors.onSecondaryContainer : colors.onSurfaceVariant);
    painter.setPen(foreground);
    painter.setFont(font());
    // Leaves one padding on each side of the text: in an item 200 wide it starts at 48 and is 140
    // wide, ending 12 before the edge.
    const QRectF textBox(
        iconBox.right() + itemPadding, 0, width() - iconBox.right() - 2 * itemPadding, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
}

OverflowNavigationRailMenu::OverflowNavigationRailMenu(
    const QList<Item>& items, QWidget* anchorOwner, QWidget* window)
    : QWidget(window)
    , m_anchorOwner(anchorOwner)
{
    setObjectName(QStringLiteral("overflow-navigation-rail-menu"));
    setAttribute(Qt::WA_StyledBackground, false);
    // The menu lies on the window, above the widget that carries the application's theme: it
    // takes the rail's theme, which changes in place with the theme in force.
    if (anchorOwner)
        attachAppTheme(this, &appThemeOf(anchorOwner));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, menuPadding, 0, menuPadding);
    layout->setSpacing(0);
    for (const Item& item : items) {
        // A divider only separates groups, so the first item gets none even if it starts a group.
        if (item.dividerBefore && !m_items.isEmpty()) {
            auto* divider = new QFrame(this);
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            followTheme(divider, [divider](const AppTheme& theme) {
                QPalette palette = divider->palette();
                palette.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
                divider->setPalette(palette);
            });
            layout->addWidget(divider);
        }
        auto* button = new OverflowNavigationRailMenuItem(
            item.position, item.icon, item.label, item.selected, this);
        // The position is captured by value, since the item list belongs to the caller and may be
        // gone by the time of the click.
        connect(button, &QAbstractButton::clicked, this,
            [this, position = item.position] { emit itemPicked(position); });
        layout->addWidget(button);
        m_items.append(button);
    }
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    followTheme(this, [this, shadow](const AppTheme& theme) {
        shadow->setColor(withOpacity(theme.colorScheme.shadow, 0.3));
        update();
    });
    resize(sizeHint());
    // Installed on the application because the focus and the presses of interest are often outside
    // the menu.
    qApp->installEventFilter(this);
}

OverflowNavigationRailMenu::~OverflowNavigationRailMenu()
{
    // A closed menu is hidden first and deleted later, so the filter is in place until here. It is
    // removed before the members are destroyed, so no event reaches a half-destroyed menu.
    qApp->removeEventFilter(this);
}

// Moves the menu to the wanted point, in the parent's coordinates, but keeps it inside the parent.
// A menu 208 high wanted at y 500 in a window 600 high goes to 392.
void OverflowNavigationRailMenu::placeAt(const QPoint& pos)
{
    resize(sizeHint());
    QPoint topLeft = pos;
    if (const QWidget* host = parentWidget()) {
        // The limit of 0 is applied last, so a menu higher than the window keeps its top visible
        // and is cut at the bottom.
        topLeft.setY(std::max(0, std::min(topLeft.y(), host->height() - height())));
        topLeft.setX(std::max(0, std::min(topLeft.x(), host->width() - width())));
    }
    move(topLeft);
    // Widgets added to the window since the last placement would otherwise lie above the menu.
    raise();
}

// Searches by destination position, not by row. Null means that the destination is not in the
// menu, which openMenu() relies on to fall back to the first item.
OverflowNavigationRailMenuItem* OverflowNavigationRailMenu::item(int position) const
{
    for (OverflowNavigationRailMenuItem* button : m_items) {
        if (button->position() == position)
            return button;
    }
    return nullptr;
}

bool OverflowNavigationRailMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Escape closes the menu wherever the focus is (a click on More leaves it on the rail).
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A menu that is hidden but not yet deleted must not swallow Escape, hence the visibility
        // test above.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            emit closeRequested();
            // Consumed here, so the same key press does not also act on the focused widget, for
            // example on a dialog.
            return true;
        }
    }
    // The filter also sees events sent to objects that are not widgets, such as the native
    // window's QWindow; those must not count as presses outside.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool inside = widget == this || isAncestorOf(widget);
        // Presses on the anchor are left alone. Otherwise the press would close the menu and the
        // click that follows would find it closed and open it again.
        const bool onAnchor
            = m_anchorOwner && (widget == m_anchorOwner || m_anchorOwner->isAncestorOf(widget));
        if (!inside && !onAnchor)
            emit closeRequested();
    }
    // A press outside is not consumed, so it still reaches the widget under the pointer.
    return QWidget::eventFilter(watched, event);
}

void OverflowNavigationRailMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, appThemeOf(this).colorScheme.surfaceContainer);
}

// Receives the keys that the focused item ignored. Plain Escape is taken by eventFilter() while
// the menu is visible; the case here also covers Escape with a modifier.
void OverflowNavigationRailMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    case Qt::Key_Down:
        moveFocus(1);
        return;
    case Qt::Key_Up:
        moveFocus(-1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void OverflowNavigationRailMenu::moveFocus(int step)
{
    if (m_items.isEmpty())
        return;
    // Stays -1 when no item has the focus; Down then goes to the first item and Up to the last.
    int current = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->hasFocus())
            current = i;
    }
    const int count = int(m_items.size());
    // Wraps at both ends: of four items, Down from 3 gives 8 % 4 = 0 and Up from 0 gives 3 % 4 =
    // 3. Adding count keeps the dividend from being negative, for which % would give a negative
    // index.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count;
    m_items[next]->setFocus(Qt::TabFocusReason);
}

} // namespace veloran
