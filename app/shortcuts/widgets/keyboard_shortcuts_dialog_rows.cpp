/*
 * Builds the widgets of the shortcut list: section bars, shortcut chips and one row for an action.
 * A row reads the controller while it is constructed and makes a chip for each effective,
 * suppressed and locked shortcut. Removing a shortcut and restoring defaults go straight from the
 * row to the controller as detached tasks, while recording a shortcut or opening a section is only
 * signalled to whoever owns the widget. None of these widgets updates itself after a change: each
 * keeps what it was built with until it is replaced.
 */
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog_rows.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/accessible_interface_factory.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/icon_glyph_painter.h"
#include "engine/async.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr char32_t warningGlyph = 0xF083;
constexpr char32_t brokenLinkGlyph = 0xF08C;
constexpr char32_t lockGlyph = 0xE899;
constexpr char32_t expandedGlyph = 0xE5CF;
constexpr char32_t collapsedGlyph = 0xE5CC;
constexpr char32_t restoreGlyph = 0xE8BA;
constexpr char32_t addGlyph = 0xE145;
constexpr char32_t deleteGlyph = 0xE5CD;
// Used both between chips on a line and between lines.
constexpr int chipGap = 6;

// The colour is drawn into the pixmap here, so a label made earlier keeps its old colour when the
// theme changes.
QLabel* glyphLabel(char32_t glyph, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(
        glyphIcon(IconGlyph {glyph, false}, IconFill::outlined, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The button has an icon and no text, so the tooltip also serves as the name that assistive tools
// read.
QToolButton* iconButton(char32_t glyph, const QString& tooltip, int iconSize, QWidget* parent)
{
    const AppTheme& theme = appThemeOf(parent);
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(IconGlyph {glyph, false}, IconFill::outlined,
        theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAccessibleName(tooltip);
    new AutoDismissTooltip(button, tooltip);
    return button;
}

// The action that has `shortcut` built in among those that compete with `action`.
std::optional<AppAction> lockedOwner(AppAction action, const AppShortcut& shortcut)
{
    // The first match in the order of allAppActions() wins. Actions whose sections do not overlap
    // are passed over, because they do not compete for the same keys.
    for (AppAction other : allAppActions()) {
        if (other != action && overlaps(actionSection(other), actionSection(action))
            && lockedShortcuts(other).contains(shortcut))
            return other;
    }
    return std::nullopt;
}

QString joinedLabels(const QList<AppAction>& actions)
{
    QStringList labels;
    for (AppAction action : actions)
        labels << label(action);
    return labels.join(QStringLiteral(", "));
}

// Lays its children out in wrapping lines with gaps of 6.
class ChipFlow : public QWidget
{
public:
    using QWidget::QWidget;

    // Makes the row's layout ask for a height that fits the width it gives, so the row grows when
    // chips wrap.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // The 200 is only a nominal width; the height is what the chips need when wrapped to it.
    QSize sizeHint() const override { return {200, arrange(200, false)}; }
    QSize minimumSizeHint() const override { return {60, arrange(60, false)}; }

protected:
    // Chips are placed only here. One added or hidden later, without a resize, leaves the others
    // where they were.
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Walks the children once, and moves them only if `apply` is set, so measuring and placing
    // cannot disagree. With width 200 and chips 90, 80 and 60 wide, all 24 high, the second starts
    // at 96 and ends at 176. The third would run from 182 to 242, so it wraps to y = 30, and the
    // result is 54.
    int arrange(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        // Direct children only, or the labels and buttons inside each chip would be laid out as
        // well. isHidden() is false for a chip whose window is not shown yet, so measuring works
        // before the first show.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The laid focus ring is placed by itself.
            if (child->isHidden() || qobject_cast<QFocusFrame*>(child))
                continue;
            const QSize size = child->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole line at the start of that line;
            // without it such a chip would leave an empty line above itself.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + chipGap;
                lineHeight = 0;
            }
            if (apply)
                child->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + chipGap;
            lineHeight = qMax(lineHeight, size.height());
        }
        // The last line has no gap after it, so its height is added here. Without children to
        // place the result is 0.
        return y + lineHeight;
    }
};

// A header is a button that opens or closes its section, and says which it does now.
class SectionHeaderAccessible : public QAccessibleWidget
{
public:
    explicit SectionHeaderAccessible(KeyboardShortcutsSectionHeader* header)
        : QAccessibleWidget(header, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        // Starts from the base state so that focus, visibility and the like are still reported.
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = header()->isExpanded();
        state.collapsed = !header()->isExpanded();
        return state;
    }

    // Both names do the same thing; toggle is offered beside press because the button has two
    // states.
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    // Goes through toggle(), so assistive tools follow the same path as a click. Other action
    // names are ignored.
    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction())
            header()->toggle();
    }

private:
    KeyboardShortcutsSectionHeader* header() const
    {
        // The cast holds because the constructor accepts nothing but a section header.
        return static_cast<KeyboardShortcutsSectionHeader*>(widget());
    }
};

} // namespace

// Both warnings cover all the given actions, so a collapsed section still shows that something
// inside needs attention. The arrow is also chosen here, once, from `expanded`.
KeyboardShortcutsSectionHeader::KeyboardShortcutsSectionHeader(
    const KeyboardShortcutsController& controller, AppActionSection section,
    const QList<AppAction>& actions, bool expanded, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_expanded(expanded)
{
    setObjectName(QStringLiteral("sectionHeader"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the header, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    const AppTheme& theme = appThemeOf(parent);
    for (AppAction action : actions) {
        // One conflicting shortcut in one action is enough to mark the section; the flag is never
        // cleared again.
        for (const AppShortcut& shortcut : controller.shortcutsFor(action)) {
            if (!controller.conflictsFor(action, shortcut).isEmpty())
                m_conflictWarning = true;
        }
        if (!controller.suppressedShortcutsFor(action).isEmpty())
            m_suppressedWarning = true;
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(glyphLabel(
        expanded ? expandedGlyph : collapsedGlyph, theme.colorScheme.onSurfaceVariant, 20, this));
    auto* title = new QLabel(label(section), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = typeScaleFont(TypeScale::titleSmall, font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme.primary);
    title->setPalette(palette);
    layout->addWidget(title);
    // Counts the actions passed in, so three of them give "(3)".
    auto* count = new QLabel(QStringLiteral("(%1)").arg(actions.size()), this);
    count->setObjectName(QStringLiteral("count"));
    count->setTextFormat(Qt::PlainText);
    layout->addWidget(count);
    layout->addStretch(1);
    if (m_conflictWarning) {
        QLabel* icon = glyphLabel(warningGlyph, theme.colorScheme.error, 20, this);
        new AutoDismissTooltip(
            icon, QStringLiteral("Some shortcuts are also used by other actions"));
        layout->addWidget(icon);
    }
    if (m_suppressedWarning) {
        QLabel* icon = glyphLabel(brokenLinkGlyph, theme.colorScheme.error, 20, this);
        new AutoDismissTooltip(icon, QStringLiteral("Some shortcuts no longer work"));
        layout->addWidget(icon);
    }
    setAccessibleName(label(section));
    // Without this the header would be announced as a plain widget, with no expanded or collapsed
    // state.
    installAccessibleInterface<KeyboardShortcutsSectionHeader, SectionHeaderAccessible>();
}

// Only sends the request; m_expanded stays as it is. Two presses before the header is replaced
// therefore both ask for the same state: a collapsed header emits true twice, not true and then
// false.
void KeyboardShortcutsSectionHeader::toggle()
{
    emit expandedChangeRequested(!m_expanded);
}

// Acts on release and only inside the bar, so the user can cancel a press by dragging off it.
void KeyboardShortcutsSectionHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void KeyboardShortcutsSectionHeader::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
        || event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    // Other keys go to the base class, which ignores them, so they can still reach the parent
    // widgets.
    QWidget::keyPressEvent(event);
}

void KeyboardShortcutsSectionHeader::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    QPainter painter(this);
    painter.fillRect(
        rect(), overlay(theme.colorScheme.surfaceContainerHigh, theme.colorScheme.primary, 0.06));
}

// The kind decides how the chip behaves. A replaceable one can be clicked and removed, a
// suppressed one is struck out and can only be removed, and a locked one offers neither.
// Highlighting is independent of the kind.
KeyboardShortcutChip::KeyboardShortcutChip(Kind kind, const AppShortcut& shortcut, bool highlighted,
    std::optional<char32_t> leadingGlyph, const QString& tooltip, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_shortcut(shortcut)
    , m_highlighted(highlighted)
    , m_tooltip(tooltip)
{
    setObjectName(QStringLiteral("shortcutChip"));
    const AppTheme& theme = appThemeOf(parent);
    if (kind == Kind::replaceable)
        setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    // A locked chip has no remove button to fill its right end, so it gets 10 there instead of 4.
    layout->setContentsMargins(8, 3, kind == Kind::locked ? 10 : 4, 3);
    layout->setSpacing(4);
    if (leadingGlyph) {
        // The lock is plain information and gets a neutral colour; any other leading glyph is
        // treated as a problem.
        const QColor color = *leadingGlyph == lockGlyph ? theme.colorScheme.onSurfaceVariant
                                                        : theme.colorScheme.error;
        layout->addWidget(glyphLabel(*leadingGlyph, color, 16, this));
    }
    auto* text = new QLabel(shortcut.label(), this);
    text->setObjectName(QStringLiteral("chipLabel"));
    text->setTextFormat(Qt::PlainText);
    QFont chipFont = typeScaleFont(TypeScale::labelLarge, font());
    chipFont.setBold(highlighted);
    chipFont.setStrikeOut(kind == Kind::suppressed);
    text->setFont(chipFont);
    layout->addWidget(text);
    // For a locked chip m_delete stays null, so callers of deleteButton() must check it.
    if (kind != Kind::locked) {
        m_delete = iconButton(deleteGlyph, QStringLiteral("Remove Shortcut"), 14, this);
        m_delete->setObjectName(QStringLiteral("removeShortcut"));
        connect(m_delete, &QToolButton::clicked, this, &KeyboardShortcutChip::deleteRequested);
        layout->addWidget(m_delete);
    }
    new AutoDismissTooltip(this, tooltip);
}

void KeyboardShortcutChip::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the remove button does not end up here, because the tool button accepts the mouse
    // events itself.
    if (m_kind == Kind::replaceable && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()))
        emit pressed();
}

void KeyboardShortcutChip::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = appThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the outline inside the
    // widget. In a chip 100 wide the path runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, 8, 8);
    // The highlight wins over the locked fill, so a locked shortcut that matches the search still
    // stands out. Other chips get the outline alone.
    if (m_highlighted)
        painter.fillPath(path, theme.colorScheme.primaryContainer);
    else if (m_kind == Kind::locked)
        painter.fillPath(path, theme.colorScheme.surfaceContainerHighest);
    painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
    painter.drawPath(path);
}

// The controller must not be null: it is used directly throughout the constructor, and only the
// click handlers check it.
KeyboardShortcutsActionRow::KeyboardShortcutsActionRow(KeyboardShortcutsController* controller,
    AppAction action, const QString& query, const std::optional<AppShortcut>& searchedShortcut,
    QWidget* parent)
    : QWidget(parent)
    , m_action(action)
{
    setObjectName(QStringLiteral("actionRow"));
    const AppTheme& theme = appThemeOf(parent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);

    auto* name = new HighlightedText(label(action), query, TextStyle {}, this);
    name->setObjectName(QStringLiteral("actionLabel"));
    layout->addWidget(name, 3, Qt::AlignVCenter);

    auto* chips = new ChipFlow(this);
    chips->setObjectName(QStringLiteral("chips"));
    // The handlers run long after construction, when the controller may be gone, so they hold this
    // guarded pointer instead of the raw one.
    QPointer<KeyboardShortcutsController> guard(controller);
    const QList<AppShortcut> effective = controller->shortcutsFor(action);
    for (const AppShortcut& shortcut : effective) {
        const QList<AppAction> conflicts = controller->conflictsFor(action, shortcut);
        // An empty `searchedShortcut` equals no shortcut, so nothing is highlighted outside a
        // search by keys.
        auto* chip = new KeyboardShortcutChip(KeyboardShortcutChip::Kind::replaceable, shortcut,
            searchedShortcut == shortcut,
            conflicts.isEmpty() ? std::nullopt : std::optional<char32_t>(warningGlyph),
            conflicts.isEmpty() ? QStringLiteral("Change Shortcut")
                                : QStringLiteral("Also used by ") + joinedLabels(conflicts),
            chips);
        connect(chip, &KeyboardShortcutChip::pressed, this,
            [this, shortcut] { emit recordRequested(shortcut); });
        connect(chip, &KeyboardShortcutChip::deleteRequested, this, [guard, action, shortcut] {
            if (!guard)
                return;
            // Reads the list again at the click instead of using `effective`, so a change made
            // since the row was built is not overwritten. With A and B in effect, removing A
            // stores just B.
            QList<AppShortcut> kept = guard->shortcutsFor(action);
            kept.removeAll(shortcut);
            // The handler does not wait for the task, and the chip stays until the list is
            // rebuilt.
            detach(guard->setShortcuts(action, kept));
        });
    }
    for (const AppShortcut& shortcut : controller->suppressedShortcutsFor(action)) {
        // Needed only to name the owner in the tooltip.
        const std::optional<AppAction> owner = lockedOwner(action, shortcut);
        auto* chip = new KeyboardShortcutChip(KeyboardShortcutChip::Kind::suppressed, shortcut,
            false, brokenLinkGlyph,
            QStringLiteral("Now reserved for ") + (owner ? label(*owner) : QString())
                + QStringLiteral("; it no longer works here."),
            chips);
        // Storing the effective list drops every suppressed entry at once.
        connect(chip, &KeyboardShortcutChip::deleteRequested, this, [guard, action] {
            if (guard)
                detach(guard->setShortcuts(action, guard->shortcutsFor(action)));
        });
    }
    const QList<AppShortcut> locked = lockedShortcuts(action);
    // Only chooses the tooltip's wording; a viewer shortcut is otherwise shown like any locked
    // one.
    const QList<AppShortcut> viewer = viewerShortcuts(action);
    for (const AppShortcut& shortcut : locked) {
        // No pointer is kept, as a locked chip has no signal to connect and `chips` owns it as its
        // parent.
        new KeyboardShortcutChip(KeyboardShortcutChip::Kind::locked, shortcut,
            searchedShortcut == shortcut, lockGlyph,
            viewer.contains(shortcut)
                ? QStringLiteral("Handled by the PDF viewer while it has the focus; it cannot be "
                                 "changed.")
                : QStringLiteral("Built in; it cannot be changed."),
            chips);
    }
    // Looks at all three kinds together, so an action left with nothing but a suppressed shortcut
    // shows that chip and not "None".
    if (chips->findChildren<KeyboardShortcutChip*>().isEmpty()) {
        auto* none = new QLabel(QStringLiteral("None"), chips);
        none->setObjectName(QStringLiteral("none"));
        QPalette palette = none->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
        none->setPalette(palette);
    }
    // Centred as the label is, so a single line of chips (or "None") shares its baseline.
    layout->addWidget(chips, 3, Qt::AlignVCenter);

    auto* buttons = new QWidget(this);
    // A fixed width keeps the columns aligned between rows, whether a row has two buttons, one or
    // none.
    buttons->setFixedWidth(80);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(0);
    // Pushes the buttons to the right, so Add keeps its place when Restore is absent.
    buttonLayout->addStretch(1);
    // m_restore stays null for an action that is not customized, just as m_add does below for one
    // that cannot be.
    if (controller->isCustomized(action)) {
        m_restore
            = iconButton(restoreGlyph, QStringLiteral("Restore Default Shortcuts"), 20, buttons);
        m_restore->setObjectName(QStringLiteral("restoreDefaults"));
        connect(m_restore, &QToolButton::clicked, this, [guard, action] {
            if (guard)
                detach(guard->resetAction(action));
        });
        buttonLayout->addWidget(m_restore);
    }
    if (isCustomizable(action)) {
        m_add = iconButton(addGlyph, QStringLiteral("Add Shortcut"), 20, buttons);
        m_add->setObjectName(QStringLiteral("addShortcut"));
        connect(m_add, &QToolButton::clicked, this, [this] { emit recordRequested(std::nullopt); });
        buttonLayout->addWidget(m_add);
    }
    layout->addWidget(buttons, 0, Qt::AlignVCenter);
}

} // namespace veloran
