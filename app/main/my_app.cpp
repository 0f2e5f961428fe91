#include "app/main/my_app.h"

#include "app/controllers/resources_menu_settings_controller.h"
#include "app/controllers/resources_menu_settings_scope.h"
#include "app/controllers/theme_controller.h"
#include "app/controllers/theme_controller_scope.h"
#include "app/controllers/update_notice_controller.h"
#include "app/controllers/web_resources_settings_controller.h"
#include "app/controllers/web_resources_settings_scope.h"
#include "app/navigation/navigator.h"
#include "app/services/web_view_cover.h"
#include "app/shortcuts/app_action_dispatcher.h"
#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/shortcuts/keyboard_shortcuts_scope.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/theme_follower.h"
#include "app/theme/theme_transition.h"
#include "app/theme/tooltip_timing.h"

#include <QApplication>
#include <QVBoxLayout>

namespace veloran {

// Made in this order at the first build; disposed in the order of ~MyApp.
struct MyApp::Controllers
{
    std::unique_ptr<KeyboardShortcutsController> keyboardShortcuts;
    std::unique_ptr<UpdateNoticeController> updateNotice;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<QObject> pdfNavigationSettings;
    std::unique_ptr<WebResourcesSettingsController> webResourcesSettings;
    std::unique_ptr<ResourcesMenuSettingsController> resourcesMenuSettings;
    std::unique_ptr<AppActionDispatcher> dispatcher;
};

namespace {

QVBoxLayout* fill(QWidget* host)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

MyApp::MyApp(Config config, ReaderSettingsFactory readerSettings, ShellBuilder shellBuilder, NavigatorObserver* navigatorObserver,
             std::unique_ptr<SystemBrightnessMonitor> systemBrightness, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      controllers_(std::make_unique<Controllers>()),
      systemBrightness_(std::move(systemBrightness)),
      theme_(std::make_unique<AppTheme>()),
      navigatorObserver_(navigatorObserver ? navigatorObserver
                                           : &WebViewCover::instance().navigatorObserver())
{
    setWindowTitle(QStringLiteral("Veloran"));
    previousPalette_ = QApplication::palette();
    previousStyleSheet_ = qApp->styleSheet();
    PreferencesStore* preferences = config_.preferences;
    Controllers& c = *controllers_;
    c.keyboardShortcuts =
        std::make_unique<KeyboardShortcutsController>(config_.initialShortcutOverrides, preferences);
    c.updateNotice = std::make_unique<UpdateNoticeController>(
        config_.updateCheckService, config_.openDownloadPage);
    c.theme = std::make_unique<ThemeController>(preferences, config_.initialThemeMode);
    firstScreen_ = new QWidget;
    firstScreen_->setObjectName(QStringLiteral("firstScreen"));
    if (readerSettings)
        c.pdfNavigationSettings = readerSettings(preferences, firstScreen_);
    c.webResourcesSettings = std::make_unique<WebResourcesSettingsController>(
        preferences, config_.initialPlayVideosInFullScreen);
    c.resourcesMenuSettings = std::make_unique<ResourcesMenuSettingsController>(
        preferences, config_.initialShowOpenLogsFolder);

    // Above the navigator: seen by the first screen and by every dialog and popover.
    KeyboardShortcutsScope::attach(this, c.keyboardShortcuts.get());
    UpdateNoticeScope::attach(this, c.updateNotice.get());
    c.dispatcher = std::make_unique<AppActionDispatcher>(c.keyboardShortcuts.get(), this);

    if (!systemBrightness_)
        systemBrightness_ = std::make_unique<SystemBrightnessMonitor>();
    connect(systemBrightness_.get(), &SystemBrightnessMonitor::brightnessChanged, this, [this] {
        if (controllers_->theme->themeMode() == ThemeMode::system)
            applyTheme();
    });
    connect(c.theme.get(), &ThemeController::changed, this, &MyApp::applyTheme);

    // The application control: the theme, and the navigator with the first screen.
    application_ = new QWidget(this);
    application_->setObjectName(QStringLiteral("application"));
    application_->setAutoFillBackground(true);
    fill(this)->addWidget(application_);
    navigator_ = new Navigator(application_);
    fill(application_)->addWidget(navigator_);
    if (navigatorObserver_)
        navigator_->addObserver(navigatorObserver_);

    ThemeControllerScope::attach(firstScreen_, c.theme.get());
    WebResourcesSettingsScope::attach(firstScreen_, c.webResourcesSettings.get());
    ResourcesMenuSettingsScope::attach(firstScreen_, c.resourcesMenuSettings.get());
    navigator_->setFirstScreen(firstScreen_);
    themeTransition_ = new ThemeTransition(this);

    applyTheme();
    tooltipTiming_ = new TooltipTimingFilter(this);
    qApp->installEventFilter(tooltipTiming_);

    if (shellBuilder)
        shell_ = shellBuilder(firstScreen_, config_);
    if (!shell_)
        shell_ = new QWidget(firstScreen_);
    fill(firstScreen_)->addWidget(shell_);
}

MyApp::~MyApp()
{
    qApp->removeEventFilter(tooltipTiming_);
    qApp->setStyleSheet(previousStyleSheet_);
    QApplication::setPalette(previousPalette_);
    if (navigatorObserver_)
        navigator_->removeObserver(navigatorObserver_);
    // The screens go first: they hold on to the controllers.
    delete application_;
    application_ = nullptr;
    Controllers& c = *controllers_;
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
    return controllers_->keyboardShortcuts.get();
}

UpdateNoticeController* MyApp::updateNoticeController() const
{
    return controllers_->updateNotice.get();
}

ThemeController* MyApp::themeController() const
{
    return controllers_->theme.get();
}

QObject* MyApp::pdfNavigationSettingsController() const
{
    return controllers_->pdfNavigationSettings.get();
}

WebResourcesSettingsController* MyApp::webResourcesSettingsController() const
{
    return controllers_->webResourcesSettings.get();
}

ResourcesMenuSettingsController* MyApp::resourcesMenuSettingsController() const
{
    return controllers_->resourcesMenuSettings.get();
}

AppActionDispatcher* MyApp::dispatcher() const
{
    return controllers_->dispatcher.get();
}

void MyApp::applyTheme()
{
    Brightness brightness = systemBrightness_->brightness();
    switch (controllers_->theme->themeMode()) {
    case ThemeMode::light:
        brightness = Brightness::light;
        break;
    case ThemeMode::dark:
        brightness = Brightness::dark;
        break;
    case ThemeMode::system:
        break;
    }
    if (themeApplied_ && brightness == theme_->brightness())
        return;
    if (themeApplied_)
        themeTransition_->begin();
    themeApplied_ = true;
    *theme_ = buildAppTheme(brightness);
    if (auto* style = qobject_cast<AppStyle*>(QApplication::style()); !style)
        QApplication::setStyle(new AppStyle(theme_->tooltipWaitDurationMs.value_or(700)));
    attachAppTheme(application_, theme_.get());
    // Application-wide: with a style sheet in force Qt hands palettes down from the
    // application, not from parent widgets.
    QApplication::setPalette(theme_->palette);
    qApp->setStyleSheet(theme_->styleSheet);
    announceAppThemeChange();
    emit themeChanged(brightness);
}

} // namespace veloran
