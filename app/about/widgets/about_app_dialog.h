#pragma once

#include "app/app_export.h"
#include "app/widgets/sized_dialog_surface.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;
class QTabWidget;
class QToolButton;
class QTextBrowser;
class QStackedWidget;

namespace veloran {

class AboutLibrariesTab;
class FocusRequest;
class OverlayRoute;
class PackageInfo;
class UrlOpener;

// The platform's plug-ins the About dialog shows and opens pages with; null: no version text,
// and the previous versions page cannot be opened.
struct AboutAppDialogServices
{
    std::shared_ptr<PackageInfo> packageInfo;
    std::shared_ptr<UrlOpener> urlOpener;
};

// "Version 1.0.0 (build 7)", or none without package information.
VELORAN_APP_EXPORT std::optional<QString> aboutVersionText(const PackageInfo* packageInfo);

// The About dialog's panel: header, and the "License" and "Libraries" tabs.
class VELORAN_APP_EXPORT AboutAppDialog : public SizedDialogSurface
{
    Q_OBJECT
public:
    // `compact`: the window is narrower than 600.
    AboutAppDialog(OverlayRoute* route, bool compact, AboutAppDialogServices services,
        QWidget* parent = nullptr);
    ~AboutAppDialog() override;

    QTabWidget* tabs() const { return m_tabs; }
    AboutLibrariesTab* librariesTab() const { return m_libraries; }
    QTextBrowser* licenseText() const { return m_licenseText; }
    // Narrow windows get the icon-only "Previous Versions" button.
    void setCompact(bool compact);
    void placed(const QSize& area, bool fullScreen) override;

    // Shows the Libraries tab and asks it to focus its search field.
    void focusLibrariesSearch();

private:
    static QCoro::Task<> loadLegalTexts(QPointer<AboutAppDialog> self);
    QWidget* buildHeader();
    QWidget* buildLicenseTab();

    QPointer<OverlayRoute> m_route;
    bool m_compact;
    AboutAppDialogServices m_services;
    quint64 m_opening;
    QToolButton* m_previousIcon = nullptr;
    QPushButton* m_previousText = nullptr;
    FocusRequest* m_librariesSearchRequest;
    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_licenseStack = nullptr;
    QTextBrowser* m_licenseText = nullptr;
    AboutLibrariesTab* m_libraries = nullptr;
};

// Opens the About dialog on the navigator of `context` and completes when it closes. While
// one is open another request returns at once.
VELORAN_APP_EXPORT QCoro::Task<> showAboutAppDialog(
    QWidget* context, AboutAppDialogServices services = {});
VELORAN_APP_EXPORT bool isAboutAppDialogOpen();

} // namespace veloran
