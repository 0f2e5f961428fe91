#pragma once

#include "app/app_export.h"
#include "app/documents/per_pdf_document.h"
#include "app/release_check/update_notice_controller.h"
#include "app/shortcuts/shortcut_overrides.h"
#include "app/theme/theme_mode.h"
#include "app/widgets/app_theme.h"

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace veloran {

class AppActionDispatcher;
class KeyboardShortcutsController;
class Navigator;
class NavigatorObserver;
class PdfDownloadService;
class PreferencesStore;
class ResourcesMenuSettingsController;
class SystemBrightnessMonitor;
class ThemeController;
class ThemeTransition;
class FocusRingTracker;
class TooltipTimingFilter;
class UpdateCheckService;
class UpdateNoticeController;
class WebResourcesSettingsController;

// The root of the application's screens. It creates the six application-wide controllers
// from the values start-up read and owns them for its life; stacks the scopes that hand them
// down (shortcuts, release notice and the action dispatcher above the navigator, so dialogs
// see them; the four settings scopes on the first screen only); and keeps the theme of the
// mode in force, following the desktop's brightness while the mode is "system".
class VELORAN_APP_EXPORT MyApp : public QWidget
{
    Q_OBJECT

public:
    struct Config
    {
        PreferencesStore* preferences = nullptr;
        ThemeMode initialThemeMode = ThemeMode::system;
        bool initialPlayVideosInFullScreen = false;
        bool initialShowOpenLogsFolder = false;
        ShortcutOverrides initialShortcutOverrides;
        PerPdfDocument<PdfDownloadService*> downloadServices;
        UpdateCheckService* updateCheckService = nullptr;
        // Hands a release's download page to the desktop; answers whether it was taken.
        UpdateNoticeController::OpenUrl openDownloadPage;
    };

    // Builds the shell inside the first screen (`parent`), below the settings scopes.
    using ShellBuilder = std::function<QWidget*(QWidget* parent, const Config& config)>;
    // Makes the reader settings controller from the reader values start-up read and attaches
    // PdfNavigationSettingsScope to `firstScreen`; it is made fourth and disposed second.
    using ReaderSettingsFactory = std::function<std::unique_ptr<QObject>(
        PreferencesStore* preferences, QWidget* firstScreen)>;

    // `shellBuilder` empty: an empty first screen. `navigatorObservers` (not owned; they live until
    // the app's destructor has begun) are the navigator's observers: the run's web-view cover's and
    // its popovers' click guard. `systemBrightness` defaults to the desktop portal on the session
    // bus.
    MyApp(Config config, ReaderSettingsFactory readerSettings, ShellBuilder shellBuilder = {},
        std::vector<NavigatorObserver*> navigatorObservers = {},
        std::unique_ptr<SystemBrightnessMonitor> systemBrightness = {}, QWidget* parent = nullptr);
    ~MyApp() override;

    KeyboardShortcutsController* keyboardShortcutsController() const;
    UpdateNoticeController* updateNoticeController() const;
    ThemeController* themeController() const;
    QObject* pdfNavigationSettingsController() const;
    WebResourcesSettingsController* webResourcesSettingsController() const;
    ResourcesMenuSettingsController* resourcesMenuSettingsController() const;
    AppActionDispatcher* dispatcher() const;

    Navigator* navigator() const { return m_navigator; }
    QWidget* firstScreen() const { return m_firstScreen; }
    QWidget* shell() const { return m_shell; }
    const AppTheme& theme() const { return *m_theme; }
    Brightness brightness() const { return m_theme->brightness(); }

signals:
    void themeChanged(veloran::Brightness brightness);

private:
    void applyTheme();

    struct Controllers;
    Config m_config;
    std::unique_ptr<Controllers> m_controllers;
    std::unique_ptr<SystemBrightnessMonitor> m_systemBrightness;
    std::unique_ptr<AppTheme> m_theme;
    TooltipTimingFilter* m_tooltipTiming = nullptr;
    FocusRingTracker* m_focusRings = nullptr;
    ThemeTransition* m_themeTransition = nullptr;
    QWidget* m_application = nullptr;
    Navigator* m_navigator = nullptr;
    QWidget* m_firstScreen = nullptr;
    QWidget* m_shell = nullptr;
    std::vector<NavigatorObserver*> m_navigatorObservers;
    bool m_themeApplied = false;
    QPalette m_previousPalette;
    QString m_previousStyleSheet;
};

} // namespace veloran
