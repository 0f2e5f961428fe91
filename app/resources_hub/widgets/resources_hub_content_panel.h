#pragma once

#include "app/app_export.h"
#include "app/reader/pdf_document_bundle.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/resources_hub/resources_sub_destinations.h"
#include "app/web_pages/web_view_destination_navigation_state.h"
#include "app/web_pages/widgets/resources_web_view_panel_arguments.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace veloran {

class PdfDownloadService;
class PdfViewerVisibilityScope;

// Builds a web panel as a child of `parent`, or hands new arguments to `current`, the panel
// it built before (null the first time); answers the panel to show.
using ResourcesWebViewWidgetBuilder = std::function<QWidget*(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)>;

// Builds a document's page for its cached file (as a child of `parent`).
using ResourcesPdfPageBuilder = std::function<QWidget*(QWidget* parent, const QString& filePath,
    const PdfDocumentConfig& documentConfig, PdfViewerControllerHolding* holder)>;

// Builds the Support panel; `focusSupportEntry` gives the focus to the rail's Support entry and
// answers whether it could. Called again with `current` when the activity changes.
using ResourcesSupportPageBuilder = std::function<QWidget*(
    QWidget* parent, bool isActive, std::function<bool()> focusSupportEntry, QWidget* current)>;

// A web panel showing only the entry's unavailable title and description.
VELORAN_APP_EXPORT QWidget* unavailableWebViewWidgetBuilder(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current);
// The PDF page of the hub: an EmbeddedPdfViewPage with its own viewer.
VELORAN_APP_EXPORT QWidget* defaultEmbeddedPdfPageBuilder(QWidget* parent, const QString& filePath,
    const PdfDocumentConfig& documentConfig, PdfViewerControllerHolding* holder);

// What every panel of the hub shares.
struct ResourcesHubPanelEnvironment
{
    ResourcesWebViewWidgetBuilder webViewWidgetBuilder; // empty: pages without a web view
    ResourcesPdfPageBuilder pdfPageBuilder; // empty: defaultEmbeddedPdfPageBuilder
    ResourcesSupportPageBuilder supportPageBuilder; // empty: a Support page without services
    // The documents' services, and their viewers: a document without one stays on its
    // download status page.
    PdfDocumentBundles documents;
    std::function<bool()> focusSupportEntry;
};

// One panel of the hub, kept alive in its stack. A document panel shows the PDF page while its
// service reports a cached file (switching as soon as one is cached) and the download status
// page otherwise, under a PdfViewerVisibilityScope that follows the panel's activity.
class VELORAN_APP_EXPORT ResourcesHubContentPanel : public QWidget
{
    Q_OBJECT
public:
    ResourcesHubContentPanel(const ResourcesSubDestination& subDestination,
        const ResourcesHubPanelEnvironment& environment, QWidget* parent);
    ~ResourcesHubContentPanel() override;

    int subDestinationIndex() const { return m_index; }
    // The shown content: the web panel, the PDF page, the status page or the Support panel.
    QWidget* content() const { return m_content; }
    bool isActive() const { return m_active; }
    PdfViewerVisibilityScope* visibilityScope() const { return m_visibility; }

    // Web panels: the activity and generation the shell gives, whether "Go Back" is offered.
    void updateWebView(const ResourcesWebViewPanelArguments& arguments);
    void setActive(bool active);
    // Follows the document's service (also when the hub is given another one).
    void setDownloadService(PdfDownloadService* service);

signals:
    // The web page shown reports where it stands.
    void webViewNavigationStateChanged(const veloran::WebViewDestinationNavigationState& state);
    // The web page's "Go Back": show its location again.
    void returnToWebViewDestinationRequested(int location);

private:
    void refreshPdf();
    void replaceContent(QWidget* content);

    int m_index;
    ResourcesSubDestinationContent m_kind;
    ResourcesHubPanelEnvironment m_environment;
    QPointer<PdfDownloadService> m_service;
    QMetaObject::Connection m_serviceConnection;
    PdfViewerVisibilityScope* m_visibility = nullptr;
    QWidget* m_content = nullptr;
    std::optional<QString> m_shownPdfPath; // none while the status page is shown
    bool m_active = false;
};

} // namespace veloran
