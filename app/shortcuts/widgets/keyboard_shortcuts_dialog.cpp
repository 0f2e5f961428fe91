/*
 * Shows the actions by section and lets the user search them, record new shortcuts and reset them
 * all. Input changes a few state fields and schedules `refresh`, which filters the controller's
 * actions again and rebuilds the list. Shortcut changes go to the controller, whose `changed`
 * signal leads back to the same refresh. In shortcut mode a key capture takes presses while the
 * dialog waits and turns one into the search. Expanded sections are remembered for the whole run,
 * while a search keeps its own set of collapsed ones.
 */
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/shortcut_recorder_key_capture.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog_rows.h"
#include "app/shortcuts/widgets/shortcut_recorder_dialog.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"
#include "app/widgets/sized_dialog_route.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/transparent_scroll_content.h"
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

QSet<AppActionSection>& expandedSectionSet()
{
    // A static local, so the set outlives each dialog and lasts until the program ends.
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
    // The button shows only an icon, so the tooltip's text also serves as its name for assistive
    // technology.
    button->setAccessibleName(tooltip);
    new AutoDismissTooltip(button, tooltip);
    return button;
}

void setButtonGlyph(QToolButton* button, char32_t glyph, IconFill fill, const QString& tooltip)
{
    const AppTheme& theme = appThemeOf(button);
    button->setIcon(glyphIcon(
        IconGlyph {glyph, false}, fill, theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
    button->setAccessibleName(tooltip);
    // Name and tooltip change together with the glyph, since a button such as Expand All also
    // changes its meaning.
    if (auto* tip = button->findChild<AutoDismissTooltip*>())
        tip->setMessage(tooltip);
}

// Takes the combination from the other actions, then stores it in place of `replaced` or
// at the end.
QCoro::Task<> recordShortcut(QPointer<QWidget> context,
    QPointer<KeyboardShortcutsController> controller, AppAction action,
    std::optional<AppShortcut> replaced)
{
    const std::optional<AppShortcut> result
        = co_await showShortcutRecorderDialog(context, controller, action, replaced);
    // Either the recorder gave no combination, or the controller went away during the wait; the
    // QPointer has to be tested again after it.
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
    if (confirmed && controller)
        co_await controller->resetToFactoryDefaults();
}

QCoro::Task<> showDialog(QPointer<Navigator> navigator)
{
    co_await navigator->pushAndWait(std::make_unique<SizedDialogRoute>(
        navigator->size(), [](SizedDialogRoute* route, QWidget* parent) -> SizedDialogSurface* {
            return new KeyboardShortcutsDialog(route, parent);
        }));
}

} // namespace

void KeyboardShortcutsDialogSessionState::expand(const QSet<AppActionSection>& sections)
{
    // Only adds: sections the user opened earlier stay open.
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
    return expandedSectionSet();
}

// Builds the fixed widgets once and connects them. What depends on the search or the controller,
// such as button states, hint text and rows, is left to `refresh`. Without a controller the list
// stays empty and Reset All stays disabled.
KeyboardShortcutsDialog::KeyboardShortcutsDialog(OverlayRoute* route, QWidget* parent)
    : SizedDialogSurface(parent)
    , m_controller(KeyboardShortcutsScope::maybeOf(parent))
    , m_route(route)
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
    m_expandAll = headerButton(expandAllGlyph, QStringLiteral("Expand All"), this);
    m_expandAll->setObjectName(QStringLiteral("expandAll"));
    connect(m_expandAll, &QToolButton::clicked, this, [this] { toggleAllSections(); });
    header->addWidget(m_expandAll);
    m_resetAll = headerButton(resetGlyph, QStringLiteral("Reset All Shortcuts"), this);
    m_resetAll->setObjectName(QStringLiteral("resetAllShortcuts"));
    connect(m_resetAll, &QToolButton::clicked, this, [this] { confirmAndResetAll(); });
    header->addWidget(m_resetAll);
    auto* close = headerButton(closeGlyph, QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_route && m_route->navigator())
            m_route->navigator()->popRoute(m_route);
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* searchRow = new QHBoxLayout;
    m_searchField = new AppSearchField({}, this);
    connect(m_searchField, &AppSearchField::textEdited, this, [this] { scheduleRefresh(); });
    connect(m_searchField, &AppSearchField::cleared, this, [this] { clearSearch(); });
    connect(m_searchField, &AppSearchField::tapped, this, [this] { handleSearchFieldTap(); });
    searchRow->addWidget(m_searchField, 1);
    m_searchByShortcut = headerButton(keyboardGlyph, QStringLiteral("Search by Shortcut"), this);
    m_searchByShortcut->setObjectName(QStringLiteral("searchByShortcut"));
    connect(m_searchByShortcut, &QToolButton::clicked, this, [this] { toggleSearchByShortcut(); });
    searchRow->addWidget(m_searchByShortcut);
    layout->addLayout(searchRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The horizontal bar is off, so the content is resized with the viewport instead of keeping a
    // width of its own.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    // Shares the space below the divider with the scroll area; `refresh` shows one of the two and
    // hides the other.
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty, 1);

    // Keys of a shortcut search go to the search, not to the actions they are bound to.
    new ShortcutRecorderKeyCapture(
        [this] { return m_waitingForKeys && isVisible() && m_route && m_route->isCurrentRoute(); },
        [this](QKeyEvent* event) { handleSearchKeyEvent(event); }, this);
    // Waiting ends when the focus leaves the search row.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // `now` is null when no widget of the application has the focus, for example after
        // switching to another program. Waiting goes on then, so the user can come back and press
        // the keys.
        if (m_waitingForKeys && now && !m_searchField->isAncestorOf(now) && now != m_searchField
            && now != m_searchByShortcut)
            stopWaitingForKeys();
    });
    if (m_controller)
        connect(m_controller, &KeyboardShortcutsController::changed, this,
            &KeyboardShortcutsDialog::scheduleRefresh);
    // Everything drawn in the theme's colours follows a theme change; the list is rebuilt.
    followTheme(this, [this, title, close, divider](const AppTheme& theme) {
        // Only the text colour is replaced; the rest of the label's palette is kept.
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, theme.colorScheme.onSurface);
        title->setPalette(titlePalette);
        // A glyph icon is drawn in the colours of the moment, so it has to be made again. The
        // expand and search buttons get theirs in the scheduled refresh.
        setButtonGlyph(
            m_resetAll, resetGlyph, IconFill::outlined, QStringLiteral("Reset All Shortcuts"));
        setButtonGlyph(close, closeGlyph, IconFill::outlined, QStringLiteral("Close"));
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(theme.colorScheme.outlineVariant.name()));
        scheduleRefresh();
    });
    // Called directly so that the rows, hint and button states are in place before the dialog is
    // first shown.
    refresh();
}

KeyboardShortcutsDialog::~KeyboardShortcutsDialog() = default;

// Computed anew at each call, so the answer matches the current field and controller even while a
// refresh is still pending.
QList<ShortcutListSection> KeyboardShortcutsDialog::computeListed() const
{
    if (!m_controller)
        return {};
    // The values follow the member order of ShortcutSearch. After a combination is typed the text
    // is its label, but the filter then goes by the combination and not by the text.
    return filteredShortcutList(
        *m_controller, {m_searchField->text(), m_shortcutMode, m_searchedShortcut});
}

// Identifies the running search, or is empty when nothing narrows the list. Typing " zoom " gives
// "name:zoom". The prefixes keep a typed name apart from a combination whose label reads the same.
// Shortcut mode without a combination counts as no search, because everything is listed then.
std::optional<QString> KeyboardShortcutsDialog::currentSearchKey() const
{
    if (m_searchedShortcut)
        return QStringLiteral("shortcut:") + m_searchedShortcut->label();
    const QString text = m_searchField->text().trimmed();
    if (!m_shortcutMode && !text.isEmpty())
        return QStringLiteral("name:") + text;
    return std::nullopt;
}

void KeyboardShortcutsDialog::syncSearchKey()
{
    const std::optional<QString> key = currentSearchKey();
    // A different search starts with all its sections open: going from "zoo" to "zoom" forgets
    // what was collapsed. Adding a space after "zoom" leaves the key, and so the collapsed
    // sections, as they were.
    if (key != m_searchKey) {
        m_searchKey = key;
        m_collapsedDuringSearch.clear();
    }
}

QList<AppActionSection> KeyboardShortcutsDialog::listedSections() const
{
    QList<AppActionSection> sections;
    for (const ShortcutListSection& entry : computeListed())
        sections.append(entry.section);
    return sections;
}

QList<AppAction> KeyboardShortcutsDialog::listedActions() const
{
    QList<AppAction> actions;
    for (const ShortcutListSection& entry : computeListed())
        actions.append(entry.actions);
    return actions;
}

// The two sets have opposite meanings. Without a search the remembered set names the open
// sections, so an unknown one is closed. During a search the set names the closed ones, so matches
// are visible at first. The choice rests on `m_searchKey`, which is brought up to date in
// `refresh`.
bool KeyboardShortcutsDialog::isExpanded(AppActionSection section) const
{
    if (!m_searchKey)
        return expandedSectionSet().contains(section);
    return !m_collapsedDuringSearch.contains(section);
}

// Writes to the set that `isExpanded` reads at the moment, so collapsing a section during a search
// leaves the remembered state alone.
void KeyboardShortcutsDialog::setExpanded(AppActionSection section, bool expanded)
{
    if (!m_searchKey)
        KeyboardShortcutsDialogSessionState::setExpanded(section, expanded);
    else if (expanded)
        m_collapsedDuringSearch.remove(section);
    else
        m_collapsedDuringSearch.insert(section);
    scheduleRefresh();
}

void KeyboardShortcutsDialog::toggleAllSections()
{
    const QList<AppActionSection> sections = listedSections();
    // Decided once before the loop, which changes the very state it tests. With four of five
    // sections open, a click opens the fifth; the next click closes all five. Sections the search
    // leaves out are not touched.
    const bool allExpanded = std::all_of(
        sections.begin(), sections.end(), [this](AppActionSection s) { return isExpanded(s); });
    for (AppActionSection section : sections)
        setExpanded(section, !allExpanded);
}

void KeyboardShortcutsDialog::toggleSearchByShortcut()
{
    m_shortcutMode = !m_shortcutMode;
    m_searchedShortcut.reset();
    // The text belongs to the mode being left, either a name or a combination's label, and means
    // nothing in the other one.
    m_searchField->setText(QString());
    if (m_shortcutMode)
        startWaitingForKeys();
    else
        stopWaitingForKeys();
    scheduleRefresh();
}

// Begins a new combination: the previous one is dropped, so the full list is back until keys are
// pressed.
void KeyboardShortcutsDialog::startWaitingForKeys()
{
    m_waitingForKeys = true;
    m_searchedShortcut.reset();
    m_searchField->setText(QString());
    // The focus has to be in the search field while waiting, because its move to a widget outside
    // the search row ends the wait.
    m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
    scheduleRefresh();
}

void KeyboardShortcutsDialog::stopWaitingForKeys()
{
    if (!m_waitingForKeys)
        return;
    m_waitingForKeys = false;
    // When the wait ended because the focus moved, the new widget already has it and must keep it.
    if (m_searchField->lineEdit()->hasFocus())
        m_searchField->lineEdit()->clearFocus();
    scheduleRefresh();
}

void KeyboardShortcutsDialog::clearSearch()
{
    // Clearing does not leave shortcut mode; it asks for the next combination. The mode itself
    // ends with the keyboard button or with Escape during the wait.
    if (m_shortcutMode) {
        startWaitingForKeys();
        return;
    }
    m_searchField->setText(QString());
    m_searchedShortcut.reset();
    scheduleRefresh();
}

void KeyboardShortcutsDialog::handleSearchFieldTap()
{
    // Once a combination is shown, a click in the field keeps it; it has to be cleared before
    // another can be entered.
    if (m_shortcutMode && !m_searchedShortcut)
        startWaitingForKeys();
}

void KeyboardShortcutsDialog::handleSearchKeyEvent(QKeyEvent* event)
{
    // Other flags, such as the keypad one, are masked out so that they do not make a plain Escape
    // look like a combination.
    const Qt::KeyboardModifiers held = event->modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Plain Escape leaves shortcut mode and so cannot itself be searched for. With a modifier
    // held, it goes on to the code below like other keys.
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        toggleSearchByShortcut();
        return;
    }
    // A press that forms no shortcut changes nothing, and the dialog goes on waiting.
    if (const std::optional<AppShortcut> shortcut = AppShortcut::fromKeyEvent(*event)) {
        m_searchedShortcut = shortcut;
        m_searchField->setText(shortcut->label());
        // Ends the key capture too, so the next press runs its action again instead of replacing
        // the search.
        stopWaitingForKeys();
        scheduleRefresh();
    }
}

void KeyboardShortcutsDialog::record(AppAction action, std::optional<AppShortcut> replaced)
{
    // Runs on after this call returns. The dialog may be closed while the recorder is open, so the
    // task gets guarded pointers instead of `this`.
    detach(recordShortcut(QPointer<QWidget>(this), m_controller, action, replaced));
}

void KeyboardShortcutsDialog::confirmAndResetAll()
{
    detach(confirmAndResetAllShortcuts(QPointer<QWidget>(this), m_controller));
}

QString KeyboardShortcutsDialog::emptyText() const
{
    // `isHidden` tells whether the label itself was hidden, so the answer is right even before the
    // dialog is on screen; `isVisible` would be false then.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

void KeyboardShortcutsDialog::scheduleRefresh()
{
    // Rows are rebuilt after the current event, never under a chip's own click.
    m_refreshCall.schedule();
}

void KeyboardShortcutsDialog::refreshNow()
{
    refresh();
}

void KeyboardShortcutsDialog::updateSearchOptions(int count)
{
    // Starts from the current options, so the ones not set here keep their values.
    AppSearchFieldOptions options = m_searchField->options();
    if (!m_shortcutMode)
        options.hintText = QStringLiteral("Search shortcut names");
    else if (m_waitingForKeys)
        options.hintText = QStringLiteral("Waiting for keys…");
    else
        options.hintText = QStringLiteral("Click here, then press keys");
    // In shortcut mode the text is written by the key handler; typing must not alter it, even
    // after the wait has ended.
    options.readOnly = m_shortcutMode;
    options.resultCount = count;
    options.maxWidth = 660;
    m_searchField->setOptions(options);
}

void KeyboardShortcutsDialog::refresh()
{
    // This call does the work of a pending one, which would otherwise rebuild the same rows again.
    m_refreshCall.cancel();
    const QList<ShortcutListSection> listed = computeListed();
    // Has to come before the `isExpanded` calls below, which choose their set by the search key.
    syncSearchKey();
    int count = 0;
    for (const ShortcutListSection& entry : listed)
        count += int(entry.actions.size());
    updateSearchOptions(count);

    // True for an empty list as well, which is why the glyph and tooltip also test for emptiness.
    const bool allExpanded = std::all_of(listed.begin(), listed.end(),
        [this](const ShortcutListSection& e) { return isExpanded(e.section); });
    setButtonGlyph(m_expandAll,
        allExpanded && !listed.isEmpty() ? collapseAllGlyph : expandAllGlyph, IconFill::outlined,
        allExpanded && !listed.isEmpty() ? QStringLiteral("Collapse All")
                                         : QStringLiteral("Expand All"));
    m_expandAll->setEnabled(!listed.isEmpty());
    m_resetAll->setEnabled(m_controller && !m_controller->isAtFactoryDefaults());
    setButtonGlyph(m_searchByShortcut, keyboardGlyph,
        m_shortcutMode ? IconFill::filled : IconFill::outlined,
        QStringLiteral("Search by Shortcut"));
    m_searchByShortcut->setStyleSheet(m_shortcutMode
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
    // A combination's label is not a name to look for, so the rows get an empty query during a
    // shortcut search.
    const QString query = m_searchedShortcut ? QString() : m_searchField->text();
    if (m_controller) {
        for (const ShortcutListSection& entry : listed) {
            const AppActionSection section = entry.section;
            const bool expanded = isExpanded(section);
            auto* header = new KeyboardShortcutsSectionHeader(
                *m_controller, section, entry.actions, expanded, content);
            // The section is captured by value because `listed` is gone by the time the header is
            // clicked.
            connect(header, &KeyboardShortcutsSectionHeader::expandedChangeRequested, this,
                [this, section](bool value) { setExpanded(section, value); });
            column->addWidget(header);
            // A collapsed section gets its header but no rows; opening it builds them in the next
            // refresh.
            if (!expanded)
                continue;
            for (AppAction action : entry.actions) {
                auto* row = new KeyboardShortcutsActionRow(
                    m_controller, action, query, m_searchedShortcut, content);
                connect(row, &KeyboardShortcutsActionRow::recordRequested, this,
                    [this, action](
                        std::optional<AppShortcut> replaced) { record(action, replaced); });
                column->addWidget(row);
            }
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // viewport.
    column->addStretch(1);
    // Read before the old content is taken out, since the scroll range changes with the content.
    // It is set again once the new content is shown. The bar limits the value to its range, so a
    // list that became shorter ends up at its end.
    const int position = m_scroll->verticalScrollBar()->value();
    // `takeWidget` passes the ownership to this code; the area would delete its old widget at once
    // when given a new one. `deleteLater` lets code of the old rows that is still running finish
    // first.
    QWidget* old = m_scroll->takeWidget();
    setTransparentScrollContent(m_scroll, content);
    content->show();
    m_scroll->verticalScrollBar()->setValue(position);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_listContent = content;

    if (listed.isEmpty()) {
        m_empty->setText(m_searchedShortcut
                ? m_searchedShortcut->label() + QStringLiteral(" is not used by any action.")
                : QStringLiteral("No shortcut name matches your search."));
    }
    m_empty->setVisible(listed.isEmpty());
    m_scroll->setVisible(!listed.isEmpty());
}

QCoro::Task<> showKeyboardShortcutsDialog(QWidget* context, QSet<AppActionSection> expand)
{
    // Done before the dialog is made, because its constructor already reads the set. The sections
    // are remembered even if no navigator is found.
    KeyboardShortcutsDialogSessionState::expand(expand);
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    // With no navigator above `context` nothing opens, and the caller gets a task that has already
    // finished.
    if (!navigator)
        return readyTask();
    return showDialog(navigator);
}

} // namespace veloran
