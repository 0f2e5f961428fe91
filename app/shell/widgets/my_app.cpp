/*
 * Sets up the application's root widget in one constructor pass: the controllers, the scopes that
 * publish them, the navigator with the first screen, the theme, and last the shell, which can
 * therefore rely on all the others. Later theme changes arrive from the theme controller or from
 * the desktop brightness monitor; both end in applyTheme, which rewrites the one shared AppTheme
 * and pushes it to the whole application. The destructor undoes the application-wide changes, then
 * deletes the widgets before the controllers they use.
 */
#include "app/shell/widgets/my_app.h"

#include "app/release_check/widgets/update_notice_scope.h"
#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/widgets/app_action_dispatcher.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_controller.h"
#include "app/web_pages/web_resources_settings_controller.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/navigator.h"
#include "app/widgets/theme_controller_scope.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/theme_transition.h"
#include "app/widgets/tooltip_timing.h"

#include <QApplication>
#include <QVBoxLayout>

namespace veloran {

// Made in this order at the first build; disposed in the order of ~MyApp.
struct MyApp::Controllers
{
    std::unique_ptr<KeyboardShortcutsController> keyboardShortcuts;
    std::unique_ptr<UpdateNoticeController> updateNotice;
    std::unique_ptr<ThemeController> theme;
    // Held as a plain QObject because the factory chooses the concrete type; null when no factory
    // was given.
    std::unique_ptr<QObject> pdfNavigationSettings;
    std::unique_ptr<WebResourcesSettingsController> webResourcesSettings;
    std::unique_ptr<ResourcesMenuSettingsController> resourcesMenuSettings;
    std::unique_ptr<AppActionDispatcher> dispatcher;
};

namespace {

// Gives the host a layout without margins or gaps, so that a single widget added to it covers it
// entirely. Call it once for a host, since a widget can have only one layout.
QVBoxLayout* fill(QWidget* host)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

MyApp::MyApp(Config config, ReaderSettingsFactory readerSettings, ShellBuilder shellBuilder,
    std::vector<NavigatorObserver*> navigatorObservers,
    std::unique_ptr<SystemBrightnessMonitor> systemBrightness, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_controllers(std::make_unique<Controllers>())
    , m_systemBrightness(std::move(systemBrightness))
    , m_theme(std::make_unique<AppTheme>())
    , m_navigatorObservers(std::move(navigatorObservers))
{
    setWindowTitle(QStringLiteral("Veloran"));
    // The palette and style sheet belong to the application, not to this widget. They are read
    // before applyTheme replaces them, so that the destructor can put them back.
    m_previousPalette = QApplication::palette();
    m_previousStyleSheet = qApp->styleSheet();
    PreferencesStore* preferences = m_config.preferences;
    Controllers& c = *m_controllers;
    c.keyboardShortcuts = std::make_unique<KeyboardShortcutsController>(
        m_config.initialShortcutOverrides, preferences);
    c.updateNotice = std::make_unique<UpdateNoticeController>(
        m_config.updateCheckService, m_config.openDownloadPage);
    c.theme = std::make_unique<ThemeController>(preferences, m_config.initialThemeMode);
    // Made without a parent because the reader settings factory needs it before the navigator
    // exists; it is handed to the navigator further down.
    m_firstScreen = new QWidget;
    m_firstScreen->setObjectName(QStringLiteral("firstScreen"));
    if (readerSettings)
        c.pdfNavigationSettings = readerSettings(preferences, m_firstScreen);
    c.webResourcesSettings = std::make_unique<WebResourcesSettingsController>(
        preferences, m_config.initialPlayVideosInFullScreen);
    c.resourcesMenuSettings = std::make_unique<ResourcesMenuSettingsController>(
        preferences, m_config.initialShowOpenLogsFolder);

    // Above the navigator: seen by the first screen and by every dialog and popover.
    KeyboardShortcutsScope::attach(this, c.keyboardShortcuts.get());
    UpdateNoticeScope::attach(this, c.updateNotice.get());
    c.dispatcher = std::make_unique<AppActionDispatcher>(c.keyboardShortcuts.get(), this);

    if (!m_systemBrightness)
        m_systemBrightness = std::make_unique<SystemBrightnessMonitor>();
    // The desktop's brightness counts only in system mode; in another mode the report is ignored.
    // The handler reads the theme controller, which must therefore exist before this connection is
    // made.
    connect(m_systemBrightness.get(), &SystemBrightnessMonitor::brightnessChanged, this, [this] {
        if (m_controllers->theme->themeMode() == ThemeMode::system)
            applyTheme();
    });
    connect(c.theme.get(), &ThemeController::changed, this, &MyApp::applyTheme);

    // The application control: the theme, and the navigator with the first screen.
    m_application = new QWidget(this);
    m_application->setObjectName(QStringLiteral("application"));
    m_application->setAutoFillBackground(true);
    fill(this)->addWidget(m_application);
    m_navigator = new Navigator(m_application);
    fill(m_application)->addWidget(m_navigator);
    // Null observers are tolerated here and skipped again in the destructor, so the list may hold
    // empty entries.
    for (NavigatorObserver* observer : m_navigatorObservers) {
        if (observer)
            m_navigator->addObserver(observer);
    }

    // These scopes are in place before the shell builder runs, so the shell's widgets can already
    // find them while they are being constructed.
    ThemeControllerScope::attach(m_firstScreen, c.theme.get());
    WebResourcesSettingsScope::attach(m_firstScreen, c.webResourcesSettings.get());
    ResourcesMenuSettingsScope::attach(m_firstScreen, c.resourcesMenuSettings.get());
    m_navigator->setFirstScreen(m_firstScreen);
    m_themeTransition = new ThemeTransition(this);

    // The first call comes before the shell is built, so its widgets start out with the theme in
    // force and need no second pass. It also runs without a transition, as there is no earlier
    // look to pass from.
    applyTheme();
    m_tooltipTiming = new TooltipTimingFilter(this);
    qApp->installEventFilter(m_tooltipTiming);
    m_focusRings = new FocusRingTracker(this);
    qApp->installEventFilter(m_focusRings);

    if (shellBuilder)
        m_shell = shellBuilder(m_firstScreen, m_config);
    // Covers both an empty builder and a builder that answered null, so shell() gives a widget
    // once construction is over.
    if (!m_shell)
        m_shell = new QWidget(m_firstScreen);
    fill(m_firstScreen)->addWidget(m_shell);
}

MyApp::~MyApp()
{
    // Both filters are children of this widget and would stay installed until after this body has
    // run. Taking them off first keeps them from seeing the events of the teardown.
    qApp->removeEventFilter(m_tooltipTiming);
    qApp->removeEventFilter(m_focusRings);
    qApp->setStyleSheet(m_previousStyleSheet);
    QApplication::setPalette(m_previousPalette);
    // Must happen while the navigator is still alive: it is a child of m_application and goes with
    // it below. The observers are not owned, so they are only detached.
    for (NavigatorObserver* observer : m_navigatorObservers) {
        if (observer)
            m_navigator->removeObserver(observer);
    }
    // The screens go first: they hold on to the controllers.
    delete m_application;
    m_application = nullptr;
    Controllers& c = *m_controllers;
    // The dispatcher was built on the shortcuts controller, so it has to go before it.
    c.dispatcher.reset();
    c.theme.reset();
    c.pdfNavigationSettings.reset();
    c.webResourcesSettings.reset();
    c.resourcesMenuSettings.reset();
    c.keyboardShortcuts.reset();
    c.updateNotice.reset();
}

KeyboardShortcutsController* MyApp::keyboardShortcutsController() const
{
    return m_controllers->keyboardShortcuts.get();
}

UpdateNoticeController* MyApp::updateNoticeController() const
{
    return m_controllers->updateNotice.get();
}

ThemeController* MyApp::themeController() const
{
    return m_controllers->theme.get();
}

QObject* MyApp::pdfNavigationSettingsController() const
{
    return m_controllers->pdfNavigationSettings.get();
}

WebResourcesSettingsController* MyApp::webResourcesSettingsController() const
{
    return m_controllers->webResourcesSettings.get();
}

ResourcesMenuSettingsController* MyApp::resourcesMenuSettingsController() const
{
    return m_controllers->resourcesMenuSettings.get();
}

AppActionDispatcher* MyApp::dispatcher() const
{
    return m_controllers->dispatcher.get();
}

void MyApp::applyTheme()
{
    const Brightness brightness
        = m_controllers->theme->brightnessInForce(m_systemBrightness->brightness());
    // Different modes can give the same brightness. Going from system mode to a fixed mode that
    // matches the desktop changes nothing on screen, so it ends here with no transition and no
    // signal.
    if (m_themeApplied && brightness == m_theme->brightness())
        return;
    // Has to begin while the old theme is still in force; the lines below overwrite it.
    if (m_themeApplied)
        m_themeTransition->begin();
    // The theme is assigned into the existing object, not replaced by a new one, so the pointer
    // given to attachAppTheme and the references from theme() stay valid across changes.
    m_themeApplied = true;
    *m_theme = buildAppTheme(brightness);
    // Installed only if the application's style is not yet an AppStyle; one already there is kept.
    // The tooltip wait is 700 ms when the theme sets none. QApplication takes ownership of the
    // style.
    if (auto* style = qobject_cast<AppStyle*>(QApplication::style()); !style)
        QApplication::setStyle(new AppStyle(m_theme->tooltipWaitDurationMs.value_or(700)));
    attachAppTheme(m_application, m_theme.get());
    // Application-wide: with a style sheet in force Qt hands palettes down from the
    // application, not from parent widgets.
    QApplication::setPalette(m_theme->palette);
    qApp->setStyleSheet(m_theme->styleSheet);
    // Announced last, so that whoever reacts finds the new theme, palette and style sheet already
    // in place.
    announceAppThemeChange();
    emit themeChanged(brightness);
}

} // namespace veloran
