/*
 * Shows one entry of the hub and swaps its widget as the inputs change. The entry's content kind
 * decides the route: documents and Support get their widget in the constructor and later follow
 * setDownloadService() and setActive(), while web content waits for updateWebView(). The routes
 * share m_content, which replaceContent() retires and replaces. For documents, the service's
 * changed signal leads to refreshPdf(), which compares the wanted file with m_shownPdfPath before
 * it builds anything.
 */
#include "app/resources_hub/widgets/resources_hub_content_panel.h"

#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_service.h"
#include "app/documents/widgets/pdf_download_status_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "app/support/widgets/support_page.h"
#include "app/theme/typography.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace veloran {

namespace {

// The entry's unavailable title and description, centred.
class UnavailableWebPanel : public QWidget
{
public:
    UnavailableWebPanel(const ResourcesWebViewPanelArguments& arguments, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("webViewUnavailable"));
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(24, 24, 24, 24);
        auto* column = new QWidget(this);
        column->setMaximumWidth(420);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        m_title = label(QStringLiteral("title"), TypeScale::titleMedium, column);
        m_description = label(QStringLiteral("description"), TypeScale::bodyMedium, column);
        layout->addWidget(m_title);
        layout->addWidget(m_description);
        grid->addWidget(column, 0, 0, Qt::AlignCenter);
        update(arguments);
    }

    void update(const ResourcesWebViewPanelArguments& arguments)
    {
        m_title->setText(arguments.unavailableTitle);
        m_description->setText(arguments.unavailableDescription);
    }

private:
    static QLabel* label(const QString& name, TypeScale scale, QWidget* parent)
    {
        auto* label = new QLabel(parent);
        label->setObjectName(name);
        // Shown literally: with Qt's default auto detection, text that looks like HTML would be
        // rendered as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(typeScaleFont(scale, label->font()));
        return label;
    }

    QLabel* m_title;
    QLabel* m_description;
};

} // namespace

QWidget* unavailableWebViewWidgetBuilder(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)
{
    // The class has no Q_OBJECT, so dynamic_cast recognises it where qobject_cast cannot.
    // Returning the same pointer tells updateWebView() that nothing was replaced; a null or
    // foreign widget leads to a new panel.
    if (auto* panel = dynamic_cast<UnavailableWebPanel*>(current)) {
        panel->update(arguments);
        return panel;
    }
    return new UnavailableWebPanel(arguments, parent);
}

QWidget* defaultEmbeddedPdfPageBuilder(QWidget* parent, const QString& filePath,
    const PdfDocumentConfig& documentConfig, PdfViewerControllerHolding* holder)
{
    return new EmbeddedPdfViewPage(filePath, documentConfig, holder, {}, parent);
}

ResourcesHubContentPanel::ResourcesHubContentPanel(const ResourcesSubDestination& subDestination,
    const ResourcesHubPanelEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , m_index(subDestination.index)
    , m_kind(subDestination.content)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("resourcesPanel%1").arg(m_index));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The defaults go into this panel's own copy of the environment. They must be set before the
    // branches below, since calling an empty std::function throws.
    if (!m_environment.webViewWidgetBuilder)
        m_environment.webViewWidgetBuilder = EmbeddedWebViewPage::builder({});
    if (!m_environment.pdfPageBuilder)
        m_environment.pdfPageBuilder = defaultEmbeddedPdfPageBuilder;
    if (!m_environment.supportPageBuilder)
        m_environment.supportPageBuilder = SupportPage::builder({});

    if (const auto* pdf = std::get_if<ResourcesPdfContent>(&m_kind)) {
        // Starts hidden to match m_active, which is false at first. setActive() returns early on
        // an equal value, so the two must begin in step.
        m_visibility = new PdfViewerVisibilityScope(this, false);
        setDownloadService(m_environment.documents[pdf->documentConfig->type].downloadService);
    } else if (std::holds_alternative<ResourcesSupportContent>(m_kind)) {
        replaceContent(m_environment.supportPageBuilder(
            this, m_active, m_environment.focusSupportEntry, nullptr));
    } else if (std::holds_alternative<ResourcesActionContent>(m_kind)) {
        replaceContent(new QWidget(this));
    }
    // Web panels are built by the hub's first updateWebView().
}

ResourcesHubContentPanel::~ResourcesHubContentPanel() = default;

// Passing the widget already shown does nothing. Builders may hand back the current one, and
// without that check it would be hidden and deleted while still in use. Null leaves the panel
// empty.
void ResourcesHubContentPanel::replaceContent(QWidget* content)
{
    if (content == m_content)
        return;
    if (m_content) {
        // The old content says nothing more on the panel's behalf while it waits to go.
        disconnect(m_content, nullptr, this, nullptr);
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (m_content)
        layout()->addWidget(m_content);
}

void ResourcesHubContentPanel::updateWebView(const ResourcesWebViewPanelArguments& arguments)
{
    if (!std::holds_alternative<ResourcesWebViewContent>(m_kind))
        return;
    m_active = arguments.isActive;
    QWidget* built = m_environment.webViewWidgetBuilder(this, arguments, m_content);
    if (built == m_content)
        return;
    // Signals are connected just for a newly built page. A page the builder handed back still has
    // its connections, and connecting again would deliver its signals twice.
    replaceContent(built);
    if (auto* page = qobject_cast<EmbeddedWebViewPage*>(built)) {
        connect(page, &EmbeddedWebViewPage::navigationStateChanged, this,
            &ResourcesHubContentPanel::webViewNavigationStateChanged);
        // Copied, because the arguments are gone by the time the signal fires.
        const int location = arguments.destination;
        connect(page, &EmbeddedWebViewPage::returnToPageRequested, this,
            [this, location] { emit returnToWebViewDestinationRequested(location); });
    }
}

void ResourcesHubContentPanel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_visibility)
        m_visibility->setVisible(active);
    if (std::holds_alternative<ResourcesSupportContent>(m_kind))
        replaceContent(m_environment.supportPageBuilder(
            this, m_active, m_environment.focusSupportEntry, m_content));
}

void ResourcesHubContentPanel::setDownloadService(PdfDownloadService* service)
{
    if (!std::holds_alternative<ResourcesPdfContent>(m_kind))
        return;
    // The m_content test lets the constructor's call through: m_service starts null, so a document
    // without a service would otherwise return here with nothing shown.
    if (service == m_service && m_content)
        return;
    disconnect(m_serviceConnection);
    m_service = service;
    if (m_service)
        m_serviceConnection = connect(
            m_service, &PdfDownloadService::changed, this, &ResourcesHubContentPanel::refreshPdf);
    // Another service: the status page follows the new one.
    if (!m_shownPdfPath) {
        m_shownPdfPath.reset();
        replaceContent(nullptr);
    }
    // If a PDF is open, it is still in place here: refreshPdf() keeps the page when the new
    // service has the same path cached, and replaces it otherwise.
    refreshPdf();
}

// Needs document content, as std::get throws for other kinds; setDownloadService(), which makes
// the connection, returns early for those.
void ResourcesHubContentPanel::refreshPdf()
{
    const auto& pdf = std::get<ResourcesPdfContent>(m_kind);
    std::optional<QString> path;
    if (m_service) {
        const std::optional<QString>& cached = m_service->snapshot().cachedFilePath;
        if (cached && !cached->isEmpty())
            path = *cached;
    }
    PdfViewerControllerHolding* holder = m_environment.documents[pdf.documentConfig->type].holder;
    if (!holder)
        path.reset();
    // While a download runs, path and m_shownPdfPath are both none, so repeated signals keep the
    // status page. When the path becomes "/tmp/a.pdf" the two differ and the PDF page is built;
    // later signals with that path stop here. At the first call both are none too, and the missing
    // m_content forces the build.
    if (m_content && path == m_shownPdfPath)
        return;
    m_shownPdfPath = path;
    if (path)
        replaceContent(m_environment.pdfPageBuilder(this, *path, *pdf.documentConfig, holder));
    else
        replaceContent(new PdfDownloadStatusPage(*pdf.documentConfig, m_service, this));
}

} // namespace veloran
