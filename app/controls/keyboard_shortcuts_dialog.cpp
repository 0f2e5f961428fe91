/*
 * Shows the actions with their keyboard shortcuts in collapsible sections, to be searched by name
 * or by pressing a combination, and lets the user record shortcuts or reset them all. User input
 * changes a few state members and then calls scheduleRefresh(); refresh() computes the matching
 * actions and builds the whole list anew from that state. Changes to shortcuts run as detached
 * coroutines on the controller, whose changed signal leads back to a refresh. Sections opened
 * outside a search are kept in a set shared by all dialogs, while sections closed during a search
 * belong to that search alone.
 */
#include "app/controls/keyboard_shortcuts_dialog.h"

#include "app/controls/app_search_field.h"
#include "app/controls/auto_dismiss_tooltip.h"
#include "app/controls/confirmation_dialog.h"
#include "app/controls/keyboard_shortcuts_dialog_rows.h"
#include "app/controls/shortcut_recorder_dialog.h"
#include "app/controls/shortcut_recorder_key_capture.h"
#include "app/controls/sized_dialog_route.h"
#include "app/controls/transparent_scroll_content.h"
#include "app/navigation/navigator.h"
#include "app/navigation/overlay_route.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/keyboard_shortcuts_scope.h"
#include "app/theme/app_theme.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/theme_follower.h"
#include "app/theme/typography.h"
#include "app/util/search_text.h"
#include "engine/async.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr char32_t expandAllGlyph = 0xE5D7;
constexpr char32_t collapseAllGlyph = 0xE5D6;
constexpr char32_t resetGlyph = 0xE8BA;
constexpr char32_t closeGlyph = 0xE5CD;
constexpr char32_t keyboardGlyph = 0xE312;

// The static set lives as long as the process, so sections stay open when the dialog is closed and
// shown again. It is returned by reference, and callers change it in place.
QSet<AppActionSection>& expandedSectionSet()
{
    static QSet<AppActionSection> sections;
    return sections;
}

QToolButton* headerButton(char32_t glyph, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    const AppTheme& theme = appThemeOf(parent);
    button->setIcon(glyphIcon(IconGlyph {glyph, false}, IconFill::outlined,
        theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
    button->setAccessibleName(tooltip);
    // The button owns the tooltip helper as its parent; setButtonGlyph() later finds it again as a
    // child.
    new AutoDismissTooltip(button, tooltip);
    return button;
}

void setButtonGlyph(QToolButton* button, char32_t glyph, IconFill fill, const QString& tooltip)
{
    const AppTheme& theme = appThemeOf(button);
    // An icon is drawn in fixed colours, so a theme change needs a new one; the glyph and fill are
    // passed in again because the button does not keep them.
    button->setIcon(glyphIcon(
        IconGlyph {glyph, false}, fill, theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
    button->setAccessibleName(tooltip);
    if (auto* tip = button->findChild<AutoDismissTooltip*>())
        tip->setMessage(tooltip);
}

// Takes the combination from the other actions, then stores it in place of `replaced` or
// at the end.
QCoro::Task<> recordShortcut(QPointer<QWidget> context,
    QPointer<KeyboardShortcutsController> controller, AppAction action,
    std::optional<AppShortcut> replaced)
{
    // The parameters are taken by value and the objects through QPointer, because the coroutine is
    // suspended while the recorder is open and the dialog or the controller may be destroyed
    // meanwhile.
    const std::optional<AppShortcut> result
        = co_await showShortcutRecorderDialog(context, controller, action, replaced);
    // Without a result nothing is stored, and the controller is tested only now because it may
    // have gone during the wait.
    if (!result || !controller)
        co_return;
    co_await controller->assignShortcut(action, *result, replaced);
}

QCoro::Task<> confirmAndResetAllShortcuts(
    QPointer<QWidget> context, QPointer<KeyboardShortcutsController> controller)
{
    const bool confirmed = co_await showConfirmationDialog(context,
        {QStringLiteral("Reset all shortcuts?"),
            QStringLiteral("Every action will go back to its default keyboard shortcuts."),
            QStringLiteral("Reset")});
    // The controller is tested after the wait for the answer, for the same reason as in
    // recordShortcut().
    if (confirmed && controller)
        co_await controller->resetToFactoryDefaults();
}

QCoro::Task<> showDialog(QPointer<Navigator> navigator)
{
    co_await navigator->pushAndWait(std::make_unique<SizedDialogRoute>(navigator->size(),
        [](SizedDialogRoute* route, QWidget* parent) -> SizedDialogSurface* {
            return new KeyboardShortcutsDialog(route, parent);
        }));
}

} // namespace

void KeyboardShortcutsDialogSessionState::expand(const QSet<AppActionSection>& sections)
{
    expandedSectionSet().unite(sections);
}

void KeyboardShortcutsDialogSessionState::setExpanded(AppActionSection section, bool expanded)
{
    if (expanded)
        expandedSectionSet().insert(section);
    else
        expandedSectionSet().remove(section);
}

QSet<AppActionSection> KeyboardShortcutsDialogSessionState::expandedSections()
{
    // Returned as a copy, so changing the result does not open or close a section.
    return expandedSectionSet();
}

// Without a shortcuts scope above the parent controller_ is null: the list is then empty and Reset
// All stays disabled, but the dialog still works.
KeyboardShortcutsDialog::KeyboardShortcutsDialog(OverlayRoute* route, QWidget* parent)
    : SizedDialogSurface(parent)
    , controller_(KeyboardShortcutsScope::maybeOf(parent))
    , route_(route)
{
    setObjectName(QStringLiteral("keyboardShortcutsDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Keyboard Shortcuts"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
    header->addWidget(title, 1);
    expandAll_ = headerButton(expandAllGlyph, QStringLiteral("Expand All"), this);
    expandAll_->setObjectName(QStringLiteral("expandAll"));
    connect(expandAll_, &QToolButton::clicked, this, [this] { toggleAllSections(); });
    header->addWidget(expandAll_);
    resetAll_ = headerButton(resetGlyph, QStringLiteral("Reset All Shortcuts"), this);
    resetAll_->setObjectName(QStringLiteral("resetAllShortcuts"));
    connect(resetAll_, &QToolButton::clicked, this, [this] { confirmAndResetAll(); });
    header->addWidget(resetAll_);
    auto* close = headerButton(closeGlyph, QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (route_ && route_->navigator())
            route_->navigator()->popRoute(route_);
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* searchRow = new QHBoxLayout;
    AppSearchFieldOptions options;
    options.onChanged = [this](const QString&) { scheduleRefresh(); };
    options.onClear = [this] { clearSearch(); };
    options.onTap = [this] { handleSearchFieldTap(); };
    searchField_ = new AppSearchField(options, this);
    searchRow->addWidget(searchField_, 1);
    searchByShortcut_ = headerButton(keyboardGlyph, QStringLiteral("Search by Shortcut"), this);
    searchByShortcut_->setObjectName(QStringLiteral("searchByShortcut"));
    connect(searchByShortcut_, &QToolButton::clicked, this, [this] { toggleSearchByShortcut(); });
    searchRow->addWidget(searchByShortcut_);
    layout->addLayout(searchRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("emptyText"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    layout->addWidget(empty_, 1);

    // Keys of a shortcut search go to the search, not to the actions they are bound to.
    new ShortcutRecorderKeyCapture(
        [this] { return waitingForKeys_ && isVisible() && route_ && route_->isCurrentRoute(); },
        [this](QKeyEvent* event) { handleSearchKeyEvent(event); }, this);
    // Waiting ends when the focus leaves the search row.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null `now` means that no widget of the application has the focus, for example after
        // stopWaitingForKeys() clears it, and does not end the waiting. The keyboard button counts
        // as part of the row, so a click on it is left to toggleSearchByShortcut().
        if (waitingForKeys_ && now && !searchField_->isAncestorOf(now) && now != searchField_
            && now != searchByShortcut_)
            stopWaitingForKeys();
    });
    if (controller_)
        connect(controller_, &KeyboardShortcutsController::changed, this,
            &KeyboardShortcutsDialog::scheduleRefresh);
    // Everything drawn in the theme's colours follows a theme change; the list is rebuilt.
    followTheme(this, [this, title, close, divider](const AppTheme& theme) {
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, theme.colorScheme.onSurface);
        title->setPalette(titlePalette);
        setButtonGlyph(resetAll_, resetGlyph, IconFill::outlined,
            QStringLiteral("Reset All Shortcuts"));
        setButtonGlyph(close, closeGlyph, IconFill::outlined, QStringLiteral("Close"));
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(theme.colorScheme.outlineVariant.name()));
        scheduleRefresh();
    });
    // The first list is built directly, so the dialog is complete before it is shown. refresh()
    // also cancels a call that may already be scheduled.
    refresh();
}

KeyboardShortcutsDialog::~KeyboardShortcutsDialog() = default;

// Collects the sections in their fixed order, each with its matching actions, and drops sections
// without a match. A searched combination decides before anything else; shortcut mode without one
// keeps every action, since no filter exists yet; otherwise the name is compared with the typed
// text.
QList<KeyboardShortcutsDialog::Listed> KeyboardShortcutsDialog::computeListed() const
{
    QList<Listed> listed;
    if (!controller_)
        return listed;
    const QString text = searchField_->text();
    for (AppActionSection section : allAppActionSections) {
        Listed entry {section, {}};
        for (AppAction action : allAppActions()) {
            if (actionSection(action) != section)
                continue;
            bool keep;
            if (searchedShortcut_)
                keep = controller_->allShortcutsFor(action).contains(*searchedShortcut_);
            else if (shortcutMode_)
                keep = true;
            else
                keep = searchTextMatches(label(action), text);
            if (keep)
                entry.actions.append(action);
        }
        if (!entry.actions.isEmpty())
            listed.append(entry);
    }
    return listed;
}

// Names the current search, or returns nothing when there is none. The prefixes keep a typed name
// apart from a shortcut with the same label: typing "F5" gives "name:F5", while pressing a key
// labelled F5 gives "shortcut:F5".
std::optional<QString> KeyboardShortcutsDialog::currentSearchKey() const
{
    if (searchedShortcut_)
        return QStringLiteral("shortcut:") + searchedShortcut_->label();
    const QString text = searchField_->text().trimmed();
    if (!shortcutMode_ && !text.isEmpty())
        return QStringLiteral("name:") + text;
    return std::nullopt;
}

// A new search starts with every section open, so its matches are visible at once. While the key
// stays the same, as on a refresh after a shortcut change, the sections the user closed stay
// closed.
void KeyboardShortcutsDialog::syncSearchKey()
{
    const std::optional<QString> key = currentSearchKey();
    if (key != searchKey_) {
        searchKey_ = key;
        collapsedDuringSearch_.clear();
    }
}

QList<AppActionSection> KeyboardShortcutsDialog::listedSections() const
{
    QList<AppActionSection> sections;
    for (const Listed& entry : computeListed())
        sections.append(entry.section);
    return sections;
}

QList<AppAction> KeyboardShortcutsDialog::listedActions() const
{
    QList<AppAction> actions;
    for (const Listed& entry : computeListed())
        actions.append(entry.actions);
    return actions;
}

// Outside a search a section is closed unless it is in the shared set; during a search it is open
// unless it is in collapsedDuringSearch_. The rule depends on searchKey_, which syncSearchKey()
// must have brought up to date.
bool KeyboardShortcutsDialog::isExpanded(AppActionSection section) const
{
    if (!searchKey_)
        return expandedSectionSet().contains(section);
    return !collapsedDuringSearch_.contains(section);
}

// Writes to the same store that isExpanded() reads, so closing a section during a search leaves
// the lasting choice untouched.
void KeyboardShortcutsDialog::setExpanded(AppActionSection section, bool expanded)
{
    if (!searchKey_)
        KeyboardShortcutsDialogSessionState::setExpanded(section, expanded);
    else if (expanded)
        collapsedDuringSearch_.remove(section);
    else
        collapsedDuringSearch_.insert(section);
    scheduleRefresh();
}

void KeyboardShortcutsDialog::toggleAllSections()
{
    const QList<AppActionSection> sections = listedSections();
    // Decided once before the loop, because setExpanded() changes what isExpanded() answers. If
    // two of five sections are open the click opens all five, and the next click closes them all.
    // Sections that the search does not list keep their state.
    const bool allExpanded = std::all_of(
        sections.begin(), sections.end(), [this](AppActionSection s) { return isExpanded(s); });
    for (AppActionSection section : sections)
        setExpanded(section, !allExpanded);
}

// Switching in either direction drops the old search, since a name and a combination cannot be
// carried over into each other. The refresh at the end is needed when leaving after a key was
// found: stopWaitingForKeys() then returns early without scheduling one.
void KeyboardShortcutsDialog::toggleSearchByShortcut()
{
    shortcutMode_ = !shortcutMode_;
    searchedShortcut_.reset();
    searchField_->setText(QString());
    if (shortcutMode_)
        startWaitingForKeys();
    else
        stopWaitingForKeys();
    scheduleRefresh();
}

void KeyboardShortcutsDialog::startWaitingForKeys()
{
    // Set before the focus moves, so the focus handler and the key capture already see the waiting
    // state. setText() does not call onChanged, so the refresh is scheduled by hand.
    waitingForKeys_ = true;
    searchedShortcut_.reset();
    searchField_->setText(QString());
    searchField_->lineEdit()->setFocus(Qt::OtherFocusReason);
    scheduleRefresh();
}

void KeyboardShortcutsDialog::stopWaitingForKeys()
{
    if (!waitingForKeys_)
        return;
    // Cleared before the focus is given up, so the focus change caused here finds the waiting
    // already over.
    waitingForKeys_ = false;
    if (searchField_->lineEdit()->hasFocus())
        searchField_->lineEdit()->clearFocus();
    scheduleRefresh();
}

void KeyboardShortcutsDialog::clearSearch()
{
    // In shortcut mode the clear button asks for a new combination instead of leaving the mode.
    if (shortcutMode_) {
        startWaitingForKeys();
        return;
    }
    searchField_->setText(QString());
    searchedShortcut_.reset();
    scheduleRefresh();
}

void KeyboardShortcutsDialog::handleSearchFieldTap()
{
    // A tap resumes waiting only while no combination has been found. Once there is one, a tap
    // keeps the result, and the clear button starts over.
    if (shortcutMode_ && !searchedShortcut_)
        startWaitingForKeys();
}

void KeyboardShortcutsDialog::handleSearchKeyEvent(QKeyEvent* event)
{
    // Only the four real modifiers count; other flags, such as the one for the keypad, must not
    // stop Escape from matching.
    const Qt::KeyboardModifiers held = event->modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        toggleSearchByShortcut();
        return;
    }
    // An event that gives no shortcut is passed over and the waiting goes on. Otherwise the
    // combination becomes the search, its label is shown in the field, and ending the wait also
    // ends the key capture.
    if (const std::optional<AppShortcut> shortcut = AppShortcut::fromKeyEvent(*event)) {
        searchedShortcut_ = shortcut;
        searchField_->setText(shortcut->label());
        stopWaitingForKeys();
        scheduleRefresh();
    }
}

void KeyboardShortcutsDialog::record(AppAction action, std::optional<AppShortcut> replaced)
{
    // Detached, because a click handler cannot wait for the recorder dialog. The row is updated
    // later through the controller's changed signal.
    detach(recordShortcut(QPointer<QWidget>(this), controller_, action, replaced));
}

void KeyboardShortcutsDialog::confirmAndResetAll()
{
    detach(confirmAndResetAllShortcuts(QPointer<QWidget>(this), controller_));
}

QString KeyboardShortcutsDialog::emptyText() const
{
    // isHidden() tells whether the label itself was hidden, whether or not the dialog is on
    // screen.
    return empty_->isHidden() ? QString() : empty_->text();
}

void KeyboardShortcutsDialog::scheduleRefresh()
{
    // Rows are rebuilt after the current event, never under a chip's own click.
    refreshCall_.schedule();
}

void KeyboardShortcutsDialog::refreshNow()
{
    refresh();
}

void KeyboardShortcutsDialog::updateSearchOptions(int count)
{
    // Starting from the field's own options keeps the callbacks set in the constructor, since
    // setOptions() replaces the whole set.
    AppSearchFieldOptions options = searchField_->options();
    if (!shortcutMode_)
        options.hintText = QStringLiteral("Search shortcut names");
    else if (waitingForKeys_)
        options.hintText = QStringLiteral("Waiting for keys…");
    else
        options.hintText = QStringLiteral("Click here, then press keys");
    // In shortcut mode the text is the label of a combination and not something to edit by hand.
    options.readOnly = shortcutMode_;
    options.resultCount = count;
    options.maxWidth = 660;
    searchField_->setOptions(options);
}

// Brings the whole dialog in line with its state: first the search key and the search field, then
// the header buttons, then a new list that replaces the old one. It deletes no row directly, but
// it does replace them all, so handlers of the rows should go through scheduleRefresh().
void KeyboardShortcutsDialog::refresh()
{
    // This run covers whatever a scheduled call would have done, so the list is not built twice.
    refreshCall_.cancel();
    const QList<Listed> listed = computeListed();
    // Must come before the isExpanded() calls below, which would otherwise judge the sections by
    // the previous search.
    syncSearchKey();
    int count = 0;
    for (const Listed& entry : listed)
        count += int(entry.actions.size());
    updateSearchOptions(count);

    // all_of is true for an empty list, which is why the button below also tests that something is
    // listed before it offers to collapse.
    const bool allExpanded = std::all_of(
        listed.begin(), listed.end(), [this](const Listed& e) { return isExpanded(e.section); });
    setButtonGlyph(expandAll_, allExpanded && !listed.isEmpty() ? collapseAllGlyph : expandAllGlyph,
        IconFill::outlined,
        allExpanded && !listed.isEmpty() ? QStringLiteral("Collapse All")
                                         : QStringLiteral("Expand All"));
    expandAll_->setEnabled(!listed.isEmpty());
    resetAll_->setEnabled(controller_ && !controller_->isAtFactoryDefaults());
    setButtonGlyph(searchByShortcut_, keyboardGlyph,
        shortcutMode_ ? IconFill::filled : IconFill::outlined,
        QStringLiteral("Search by Shortcut"));
    searchByShortcut_->setStyleSheet(shortcutMode_
            ? QStringLiteral("QToolButton { background: %1; border-radius: 20px; }")
                  .arg(appThemeOf(this).colorScheme.primaryContainer.name())
            : QString());

    // Made inside the dialog so that the rows find the dialog's theme.
    auto* content = new QWidget(this);
    content->hide();
    content->setObjectName(QStringLiteral("shortcutList"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    // During a shortcut search the field holds the combination's label, which must not be passed
    // to the rows as part of a name.
    const QString query = searchedShortcut_ ? QString() : searchField_->text();
    // The rows' callbacks hold this guarded pointer, so a call that comes after the dialog is gone
    // does nothing.
    QPointer<KeyboardShortcutsDialog> self(this);
    if (controller_) {
        for (const Listed& entry : listed) {
            const AppActionSection section = entry.section;
            const bool expanded = isExpanded(section);
            column->addWidget(new KeyboardShortcutsSectionHeader(
                *controller_, section, entry.actions, expanded,
                [self, section](bool value) {
                    if (self)
                        self->setExpanded(section, value);
                },
                content));
            if (!expanded)
                continue;
            for (AppAction action : entry.actions) {
                column->addWidget(new KeyboardShortcutsActionRow(
                    controller_, action, query, searchedShortcut_,
                    [self, action](std::optional<AppShortcut> replaced) {
                        if (self)
                            self->record(action, replaced);
                    },
                    content));
            }
        }
    }
    column->addStretch(1);
    // Read before the swap, because new content can reset the scroll bar. It is set again after
    // the content is shown, and the bar limits the value if the new list is shorter.
    const int position = scroll_->verticalScrollBar()->value();
    // A scroll area deletes its old widget when it is given another. Taking it out first hands it
    // over to this method, and deleteLater() below lets an event still running in an old row
    // finish.
    QWidget* old = scroll_->takeWidget();
    setTransparentScrollContent(scroll_, content);
    content->show();
    scroll_->verticalScrollBar()->setValue(position);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    listContent_ = content;

    if (listed.isEmpty()) {
        empty_->setText(searchedShortcut_
                ? searchedShortcut_->label() + QStringLiteral(" is not used by any action.")
                : QStringLiteral("No shortcut name matches your search."));
    }
    // The list and the text have the same stretch in the layout and exactly one of them is
    // visible, so the text fills the place of the list.
    empty_->setVisible(listed.isEmpty());
    scroll_->setVisible(!listed.isEmpty());
}

// Not a coroutine itself: the sections are opened and the navigator is looked up during the call,
// so `context` need not outlive it. Without a navigator no dialog opens, but the sections stay
// marked as open for the next one.
QCoro::Task<> showKeyboardShortcutsDialog(QWidget* context, QSet<AppActionSection> expand)
{
    KeyboardShortcutsDialogSessionState::expand(expand);
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator)
        return readyTask();
    return showDialog(navigator);
}

} // namespace veloran
