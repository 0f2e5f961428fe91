/*
 * Builds the settings list from the live controllers and rebuilds it whole whenever a setting, the
 * theme or the search text changes. sections() takes a snapshot of the current values together
 * with factories for the controls; refresh() filters the items, builds the cards and swaps the new
 * list into the scroll area. A control writes straight to its controller, whose notification comes
 * back through the follower as a scheduled refresh. The search field is the one widget carried
 * from list to list, so it has to be moved out before an old list is deleted.
 */
#include "app/settings/widgets/settings_page.h"

#include "app/common/destination_indexes.h"
#include "app/common/search_text.h"
#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/settings/widgets/settings_resetter_scope.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/shortcuts/widgets/keyboard_shortcuts_dialog.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/theme_controller.h"
#include "app/theme/typography.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/active_root_destination_scope.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/app_switch.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/rounded_surface.h"
#include "app/widgets/settings_change_follower.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/theme_controller_scope.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/transparent_scroll_content.h"
#include "engine/async.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr char32_t resetGlyph = 0xE8BA;

// Answers null when the scope finds no controller for this context; sections() then leaves out the
// group concerned.
template<class Scope, class Controller> Controller* findController(const QWidget* context)
{
    return WidgetScope<Scope, Controller>::find(context);
}

QString tabLabel(PdfNavigationTabId tab)
{
    switch (tab) {
    case PdfNavigationTabId::search:
        return QStringLiteral("Search");
    case PdfNavigationTabId::tableOfContent:
        return QStringLiteral("Table of Content");
    case PdfNavigationTabId::thumbnails:
        return QStringLiteral("Thumbnails");
    }
    // Reached only for a value outside the listed enumerators; the label is then empty.
    return {};
}

QString distributionLabel(PdfPageDistribution distribution)
{
    switch (distribution) {
    case PdfPageDistribution::verticalSingle:
        return QStringLiteral("Vertical Single Page");
    case PdfPageDistribution::verticalDouble:
        return QStringLiteral("Vertical Double Page");
    case PdfPageDistribution::horizontalSingle:
        return QStringLiteral("Horizontal Single Page");
    }
    return {};
}

QCheckBox* settingSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
{
    auto* box = new AppSwitch(parent);
    box->setObjectName(QStringLiteral("settingSwitch"));
    // The value is set before the signal is connected, so building a switch does not write the
    // setting back to its controller.
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::toggled, box,
        [onChanged = std::move(onChanged)](bool on) { onChanged(on); });
    return box;
}

// Builds a combo box whose items carry their enum value as an int, so the choice is read from the
// item data and does not depend on the item's position. The connected signal, activated, comes
// only from a user's choice, so selecting the current value here does not call onChosen.
template<class Value, size_t N>
QComboBox* settingDropDown(const std::array<Value, N>& values, Value current,
    QString (*labelOf)(Value), std::function<void(Value)> onChosen, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("settingDropDown"));
    for (Value value : values)
        box->addItem(labelOf(value), static_cast<int>(value));
    // findData() answers -1 for a value that is not among the items, which leaves the box with
    // nothing selected.
    box->setCurrentIndex(box->findData(static_cast<int>(current)));
    QObject::connect(box, &QComboBox::activated, box, [box, onChosen](int index) {
        // A choice of nothing is ignored.
        if (index < 0)
            return;
        onChosen(static_cast<Value>(box->itemData(index).toInt()));
    });
    return box;
}

// A card: icon, highlighted title and description, and the control at the end.
class SettingsCard : public QWidget
{
public:
    SettingsCard(char32_t icon, const QString& title, const QString& description,
        const QString& query, QWidget* control, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("settingsCard"));
        // shownItemTitles() reads this property, so it does not need to look into the highlighted
        // text widget.
        setProperty("settingTitle", title);
        // Text and icon colours are fixed here, while paintEvent() asks for the theme on each
        // paint. A theme change therefore needs new cards, not just a repaint.
        const AppTheme& theme = appThemeOf(parent);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(16);
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(glyphIcon(
            IconGlyph {icon, false}, IconFill::outlined, theme.colorScheme.onSurfaceVariant)
                                 .pixmap(24, 24));
        layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        TextStyle titleStyle;
        titleStyle.color = theme.colorScheme.onSurface;
        auto* titleText = new HighlightedText(title, query, titleStyle, this);
        titleText->setObjectName(QStringLiteral("settingTitle"));
        titleText->setFont(typeScaleFont(TypeScale::titleMedium, font()));
        texts->addWidget(titleText);
        TextStyle descriptionStyle;
        descriptionStyle.color = theme.colorScheme.onSurfaceVariant;
        auto* descriptionText = new HighlightedText(description, query, descriptionStyle, this);
        descriptionText->setObjectName(QStringLiteral("settingDescription"));
        descriptionText->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
        texts->addWidget(descriptionText);
        layout->addLayout(texts, 1);
        // The control was created as a child of the list content; from here on the card owns it
        // and deletes it with itself.
        control->setParent(this);
        layout->addWidget(control, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        paintRoundedSurface(this, 12, appThemeOf(this).colorScheme.surfaceContainerLow);
    }
};

// Resets one group, then shows a message that offers the undo. The arguments are taken by value
// because the coroutine may outlast the call: page and snack host are guarded pointers, and the
// resetter is a copy.
QCoro::Task<> resetAndOfferUndo(
    QPointer<QWidget> page, SettingsResetter resetter, SettingsGroup group)
{
    QPointer<SnackMessageHost> snacks = SnackMessageHost::maybeOf(page);
    SettingsUndo undo = co_await resetter.reset(group);
    // By now the reset is done. Without a host to show the message, the undo is simply dropped and
    // the defaults stay.
    if (!snacks)
        co_return;
    snacks->hideCurrentMessage();
    SnackMessage message;
    message.text = settingsGroupLabel(group)
        + QStringLiteral(" settings were reset to their default values.");
    message.actionLabel = QStringLiteral("Undo");
    // The action keeps its own copy of the undo and does not refer to the page, so it does not
    // depend on the page still being there.
    message.action = [undo] { detach(undo()); };
    message.durationMs = 8000;
    snacks->showMessage(std::move(message));
}

} // namespace

// An item is kept when the query matches its title or its description. A blank query keeps every
// item: three spaces trim to an empty string, for example, so the whole list is shown.
bool SettingsPage::Item::matches(const QString& query) const
{
    if (query.trimmed().toLower().isEmpty())
        return true;
    return searchTextMatches(title, query) || searchTextMatches(description, query);
}

SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    AppSearchFieldOptions options;
    options.hintText = QStringLiteral("Search settings");
    options.maxWidth = 660;
    m_searchField = new AppSearchField(options, this);
    connect(m_searchField, &AppSearchField::textEdited, this,
        [this](const QString& text) { handleSearchChanged(text); });
    connect(m_searchField, &AppSearchField::cleared, this, [this] { clearSearch(); });
    m_searchField->setObjectName(QStringLiteral("settingsSearch"));

    // The action moves the focus to the search field. updateHandlers() switches it on and off with
    // the active destination.
    m_handlers = new AppActionHandlers(this,
        {{AppAction::settingsSearchField,
            [this] { m_searchField->lineEdit()->setFocus(Qt::ShortcutFocusReason); }}},
        true, false);
    m_follower = new SettingsChangeFollower(this);
    connect(m_follower, &SettingsChangeFollower::changed, this, [this] { scheduleRefresh(); });
    connect(m_follower, &SettingsChangeFollower::lookedUp, this, [this] {
        // The destination scope is optional. The signal reports later changes only, so
        // updateHandlers() is also called directly below to apply the present state.
        if (auto* active = ActiveRootDestinationScope::maybeOf(this))
            m_follower->keep(
                connect(active, &ActiveRootDestinationScope::activeDestinationIndexChanged, this,
                    &SettingsPage::updateHandlers));
        updateHandlers();
        scheduleRefresh();
    });
    m_follower->lookUp();
    // A new theme (the Dark Mode switch, or the desktop's brightness while Dark Mode follows
    // it) changes the switch and every colour the cards were built with.
    followTheme(this, [this](const AppTheme&) { scheduleRefresh(); });
    // The first list is built directly, so the page has content when the constructor returns. It
    // has to come after the search field and scroll area are made, as refresh() uses both, and it
    // cancels a refresh scheduled by the look-up above.
    refresh();
}

SettingsPage::~SettingsPage() = default;

// Describes the groups in display order, with values read at the time of the call. Each item holds
// a factory for its control, which refresh() runs only if the item passes the search. The
// callbacks of the controls hold guarded pointers, so a change made after a controller or the page
// is gone does nothing. A group whose controller is not found is left out.
QList<SettingsPage::Section> SettingsPage::sections()
{
    QList<Section> result;
    QPointer<SettingsPage> self(this);
    if (auto* theme = findController<ThemeControllerScope, ThemeController>(this)) {
        // The switch shows the effective appearance, not the stored mode: in system mode it is on
        // when the page's theme is dark and off when it is light, while in dark mode it is on in
        // either case.
        const bool dark = theme->themeMode() == ThemeMode::dark
            || (theme->themeMode() == ThemeMode::system
                && appThemeOf(this).brightness() == Brightness::dark);
        QPointer<ThemeController> guard(theme);
        result.append({SettingsGroup::general,
            {{QStringLiteral("Dark Mode"),
                QStringLiteral("Switch to a darker color scheme to reduce eye strain."), 0xE51C,
                [dark, guard](QWidget* parent) -> QWidget* {
                    return settingSwitch(
                        dark,
                        [guard](bool on) {
                            if (guard)
                                detach(guard->setDarkMode(on));
                        },
                        parent);
                }}}});
    }
    if (auto* reader
        = findController<PdfNavigationSettingsScope, PdfNavigationSettingsController>(this)) {
        QPointer<PdfNavigationSettingsController> guard(reader);
        const PdfNavigationTabId tab = reader->defaultTab();
        const PdfPageDistribution distribution = reader->defaultPageDistribution();
        const bool overlay = reader->pageNumberOverlayVisible();
        result.append({SettingsGroup::pdfNavigation,
            {{QStringLiteral("Default Selected Tab"),
                 QStringLiteral("Which tab the PDF Navigation popover initially opens on."), 0xE8D8,
                 [tab, guard](QWidget* parent) -> QWidget* {
                     // The template argument is given because the label function and the lambda
                     // have to convert to parameter types that depend on it; the array size is
                     // still deduced.
                     return settingDropDown<PdfNavigationTabId>(
                         allPdfNavigationTabIds, tab, &tabLabel,
                         [guard](PdfNavigationTabId value) {
                             if (guard)
                                 detach(guard->setDefaultTab(value));
                         },
                         parent);
                 }},
                {QStringLiteral("Default Selected Page Distribution"),
                    QStringLiteral(
                        "Which page-distribution mode the PDF Navigation popover initially "
                        "opens with."),
                    0xE8E9,
                    [distribution, guard](QWidget* parent) -> QWidget* {
                        return settingDropDown<PdfPageDistribution>(
                            allPdfPageDistributions, distribution, &distributionLabel,
                            [guard](PdfPageDistribution value) {
                                if (guard)
                                    detach(guard->setDefaultPageDistribution(value));
                            },
                            parent);
                    }},
                {QStringLiteral("Page Number Overlay"),
                    QStringLiteral("Show the current page number on top of the PDF viewer."),
                    0xF045, [overlay, guard](QWidget* parent) -> QWidget* {
                        return settingSwitch(
                            overlay,
                            [guard](bool on) {
                                if (guard)
                                    detach(guard->setPageNumberOverlayVisible(on));
                            },
                            parent);
                    }}}});
    }
    if (auto* menu
        = findController<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>(this)) {
        QPointer<ResourcesMenuSettingsController> guard(menu);
        const bool show = menu->showOpenLogsFolder();
        result.append({SettingsGroup::resourcesMenu,
            {{QStringLiteral("Show Open Logs Folder"),
                QStringLiteral("Show the Open Logs Folder entry in the side menu of "
                               "Resources."),
                0xEEEF, [show, guard](QWidget* parent) -> QWidget* {
                    return settingSwitch(
                        show,
                        [guard](bool on) {
                            if (guard)
                                detach(guard->setShowOpenLogsFolder(on));
                        },
                        parent);
                }}}});
    }
    // This section is added without looking for a controller, since its button only opens a
    // dialog. The list therefore has at least this group before the search filters it.
    result.append({SettingsGroup::keyboard,
        {{QStringLiteral("Keyboard Shortcuts"),
            QStringLiteral("Show and change the keyboard shortcuts of every action."), 0xE312,
            [self](QWidget* parent) -> QWidget* {
                auto* button = new QPushButton(QStringLiteral("Shortcuts…"), parent);
                button->setObjectName(QStringLiteral("shortcutsButton"));
                QObject::connect(button, &QPushButton::clicked, button, [self] {
                    if (self)
                        detach(showKeyboardShortcutsDialog(self));
                });
                return button;
            }}}});
    return result;
}

// Without a destination scope the page counts as active, so the search action also works where the
// page stands on its own. With one, the action is enabled only while the settings destination is
// the active one.
void SettingsPage::updateHandlers()
{
    const ActiveRootDestinationScope* active = ActiveRootDestinationScope::maybeOf(this);
    m_handlers->setEnabled(!active || active->activeDestinationIndex() == settingsDestinationIndex);
}

void SettingsPage::handleSearchChanged(const QString& text)
{
    m_query = text;
    scheduleRefresh();
}

void SettingsPage::clearSearch()
{
    // With no query there is nothing to filter differently, so a repeated clear does not cause a
    // rebuild.
    if (m_query.isEmpty())
        return;
    m_searchField->setText(QString());
    m_query.clear();
    scheduleRefresh();
}

// Starts the reset without waiting for it. The resetter is looked up while the arguments are
// evaluated, so a std::logic_error from the look-up is caught here, before any reset has begun,
// and is only logged.
void SettingsPage::resetGroup(SettingsGroup group)
{
    try {
        detach(resetAndOfferUndo(QPointer<QWidget>(this), settingsResetterOf(this), group));
    } catch (const std::logic_error& error) {
        qWarning("Settings reset not possible: %s", error.what());
    }
}

void SettingsPage::scheduleRefresh()
{
    // Cards are rebuilt after the current event, never under a control's own signal.
    m_refreshCall.schedule();
}

void SettingsPage::refreshNow()
{
    refresh();
}

// Builds a complete new list off screen, then swaps it for the one in the scroll area. The search
// field moves along, so its text stays, while focus and scroll position are saved and put back by
// hand.
void SettingsPage::refresh()
{
    // This rebuild covers a refresh still waiting, which would otherwise build the same list a
    // second time.
    m_refreshCall.cancel();
    const AppTheme& theme = appThemeOf(this);
    // Looked up once for the whole rebuild. When it is empty, the list is still shown but its
    // reset buttons are disabled.
    const std::optional<SettingsResetter> resetter = maybeSettingsResetterOf(this);

    // Moving the search field into the new list takes its focus away.
    const bool hadFocus = m_searchField->lineEdit()->hasFocus();
    // Made inside the page so that everything built into it finds the page's theme.
    auto* content = new QWidget(this);
    content->hide();
    content->setObjectName(QStringLiteral("settingsList"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // This takes the field out of the old list. Were it left there, it would be destroyed with
    // that list at the end of the swap.
    m_searchField->setParent(content);
    column->addWidget(m_searchField);
    column->addSpacing(8);

    int count = 0;
    for (const Section& section : sections()) {
        // The pointers refer to items of the section being visited, and the range loop keeps the
        // temporary list alive until it ends. They must not be stored in a widget or a callback.
        QList<const Item*> kept;
        for (const Item& item : section.items) {
            if (item.matches(m_query))
                kept.append(&item);
        }
        if (kept.isEmpty())
            continue;
        // Counts items, not groups. If a query matches two of the three PDF navigation items and
        // nothing else, the count is 2 although there is one section title.
        count += int(kept.size());
        auto* titleRow = new QWidget(content);
        titleRow->setObjectName(QStringLiteral("settingsSectionTitle"));
        // shownGroups() and resetButton() identify the row by this number, so it must stay the
        // plain int value of the group.
        titleRow->setProperty("settingsGroup", int(section.group));
        auto* titleLayout = new QHBoxLayout(titleRow);
        titleLayout->setContentsMargins(4, 12, 4, 4);
        const QString groupLabel = settingsGroupLabel(section.group);
        auto* title = new QLabel(groupLabel, titleRow);
        title->setTextFormat(Qt::PlainText);
        QFont titleFont = typeScaleFont(TypeScale::titleSmall, font());
        titleFont.setWeight(QFont::Bold);
        title->setFont(titleFont);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.primary);
        title->setPalette(palette);
        titleLayout->addWidget(title, 1);
        auto* reset = new QToolButton(titleRow);
        reset->setObjectName(QStringLiteral("resetGroup"));
        reset->setAutoRaise(true);
        reset->setIconSize(QSize(20, 20));
        reset->setIcon(glyphIcon(IconGlyph {resetGlyph, layoutDirection() == Qt::RightToLeft},
            IconFill::outlined, theme.colorScheme.onSurfaceVariant, theme.disabledColor()));
        const QString tip = QStringLiteral("Reset ") + groupLabel + QStringLiteral(" Settings");
        reset->setAccessibleName(tip);
        new AutoDismissTooltip(reset, tip);
        // The search never decides this: only the group's own values do.
        reset->setEnabled(resetter && !resetter->isAtFactoryDefaults(section.group));
        // The lambda needs its own copy, because the section is gone by the time the button is
        // clicked.
        const SettingsGroup group = section.group;
        connect(reset, &QToolButton::clicked, this, [this, group] { resetGroup(group); });
        titleLayout->addWidget(reset);
        column->addWidget(titleRow);
        // The gap is split into 6 above and 6 below each card, so two neighbouring cards stand 12
        // apart and the first one 6 below its title row.
        for (const Item* item : kept) {
            column->addSpacing(6);
            column->addWidget(new SettingsCard(item->icon, item->title, item->description, m_query,
                item->control(content), content));
            column->addSpacing(6);
        }
    }
    if (count == 0) {
        auto* none = new QLabel(QStringLiteral("No settings match your search."), content);
        none->setObjectName(QStringLiteral("noMatch"));
        none->setTextFormat(Qt::PlainText);
        none->setAlignment(Qt::AlignCenter);
        column->addSpacing(24);
        column->addWidget(none);
    }
    column->addStretch(1);

    // The current options are read, changed and written back, so the hint text and maximum width
    // set in the constructor are kept.
    AppSearchFieldOptions options = m_searchField->options();
    options.resultCount = count;
    m_searchField->setOptions(options);

    // The position is read before the swap, while the bar still belongs to the old list. When it
    // is put back, the scroll bar limits it to its range, so a shorter list cannot be scrolled
    // past its end.
    const int position = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands the old list back to the caller, so it has to be deleted here. On the
    // first call there is none and the result is null.
    QWidget* old = m_scroll->takeWidget();
    setTransparentScrollContent(m_scroll, content);
    content->show();
    m_scroll->verticalScrollBar()->setValue(position);
    if (old) {
        old->hide();
        // Deletion waits for the event loop, so a control in the old list that is still emitting a
        // signal is not destroyed under its own call.
        old->deleteLater();
    }
    // The query methods below search only this widget, so they do not find the rows of the old
    // list while it waits for deletion.
    m_list = content;
    // Giving a widget a new parent hides it, so the field has to be shown again, and before it can
    // take back the focus.
    m_searchField->show();
    if (hadFocus)
        m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// Reads the groups back from the title rows on screen, so a group whose items are all filtered out
// is missing from the answer.
QList<SettingsGroup> SettingsPage::shownGroups() const
{
    QList<SettingsGroup> groups;
    if (!m_list)
        return groups;
    for (QWidget* row : m_list->findChildren<QWidget*>(QStringLiteral("settingsSectionTitle")))
        groups.append(static_cast<SettingsGroup>(row->property("settingsGroup").toInt()));
    return groups;
}

QStringList SettingsPage::shownItemTitles() const
{
    QStringList titles;
    if (!m_list)
        return titles;
    for (QWidget* card : m_list->findChildren<QWidget*>(QStringLiteral("settingsCard")))
        titles.append(card->property("settingTitle").toString());
    return titles;
}

// Answers null for a group that has no title row in the current list, for instance when the search
// hides all its items. The button belongs to that list and is deleted after the next rebuild, so
// callers should not keep the pointer.
QToolButton* SettingsPage::resetButton(SettingsGroup group) const
{
    if (!m_list)
        return nullptr;
    for (QWidget* row : m_list->findChildren<QWidget*>(QStringLiteral("settingsSectionTitle"))) {
        if (row->property("settingsGroup").toInt() == int(group))
            return row->findChild<QToolButton*>(QStringLiteral("resetGroup"));
    }
    return nullptr;
}

QString SettingsPage::noMatchText() const
{
    // The label exists only in a list built with a count of zero, so its absence means that at
    // least one item is shown.
    auto* label = m_list ? m_list->findChild<QLabel*>(QStringLiteral("noMatch")) : nullptr;
    return label ? label->text() : QString();
}

} // namespace veloran
