#pragma once

#include "app/about/license_loader.h"
#include "app/about/widgets/about_package_licenses.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QStackedWidget;

namespace veloran {

class AppSearchField;
class FocusRequest;
class LibrariesListModel;

// The About dialog's list of the shipped libraries by package: a search field over the
// package names, the matching packages with their licence counts, and a page of one
// package's licences. The licences load once, when the tab is made.
class VELORAN_APP_EXPORT AboutLibrariesTab : public QWidget
{
    Q_OBJECT
public:
    using LoadLicenses = std::function<QCoro::Task<QList<LicenseEntry>>()>;

    AboutLibrariesTab(
        LoadLicenses loadLicenses, FocusRequest* searchFocusRequest, QWidget* parent = nullptr);
    ~AboutLibrariesTab() override;

    enum class State { loading, failed, list, package };
    State state() const;
    AppSearchField* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    // The packages listed for the current search.
    QStringList listedPackages() const;
    AboutPackageLicenses* packagePage() const { return m_packagePage; }

    void selectPackage(const QString& name);
    void clearSelection();

private:
    static QCoro::Task<> load(QPointer<AboutLibrariesTab> self, LoadLicenses loadLicenses);
    void showLoaded(LicensesByPackage licenses);
    void showFailed();
    void applySearch();
    void handleSearchFocusRequest();

    QPointer<FocusRequest> m_searchFocusRequest;
    LicensesByPackage m_licenses;
    std::optional<QString> m_selectedPackage;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    AppSearchField* m_search = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_noMatch = nullptr;
    QStackedWidget* m_listOrEmpty = nullptr;
    LibrariesListModel* m_model = nullptr;
    QPointer<AboutPackageLicenses> m_packagePage;
};

} // namespace veloran
