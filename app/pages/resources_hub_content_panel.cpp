/*
 * Holds the content of one hub entry and swaps it when the entry's state changes. The kind of
 * entry, fixed at construction, decides the path: web content comes from updateWebView(), support
 * content from the constructor and setActive(), and PDF content from refreshPdf(), which switches
 * between a status page and a viewer as the download service reports changes. All of them hand
 * their widget to replaceContent(), which keeps one current child in the layout. Builders may
 * return the widget they were given, updated, or a new one.
 */
#include "app/pages/resources_hub_content_panel.h"

#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/models/pdf_document_config.h"
#include "app/pages/pdf_download_status_page.h"
#include "app/pages/embedded_web_view_page.h"
#include "app/pages/pdf_viewer_visibility_scope.h"
#include "app/pages/support_page.h"
#include "app/services/pdf_download_service.h"
#include "app/theme/typography.h"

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
        // The limit makes long descriptions wrap into a narrow block, which the grid then centres
        // in whatever space the panel has.
        column->setMaximumWidth(420);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        title_ = label(QStringLiteral("title"), TypeScale::titleMedium, column);
        description_ = label(QStringLiteral("description"), TypeScale::bodyMedium, column);
        layout->addWidget(title_);
        layout->addWidget(description_);
        grid->addWidget(column, 0, 0, Qt::AlignCenter);
        update(arguments);
    }

    // Takes the name of QWidget::update(), which it hides within this class: a call here without
    // arguments would not compile.
    void update(const ResourcesWebViewPanelArguments& arguments)
    {
        title_->setText(arguments.unavailableTitle);
        description_->setText(arguments.unavailableDescription);
    }

private:
    static QLabel* label(const QString& name, TypeScale scale, QWidget* parent)
    {
        auto* label = new QLabel(parent);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(typeScaleFont(scale, label->font()));
        return label;
    }

    QLabel* title_;
    QLabel* description_;
};

} // namespace

QWidget* unavailableWebViewWidgetBuilder(
    QWidget* parent, const ResourcesWebViewPanelArguments& arguments, QWidget* current)
{
    // The class has no Q_OBJECT macro, so qobject_cast cannot tell it apart; dynamic_cast can, and
    // it gives null for a null `current` or for another kind of widget. Both cases lead to a new
    // panel.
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
    , index_(subDestination.index)
    , kind_(subDestination.content)
    , environment_(environment)
{
    setObjectName(QStringLiteral("resourcesPanel%1").arg(index_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only this panel's own copy of the environment is completed, so the builder calls below need
    // no check for an empty function.
    if (!environment_.webViewWidgetBuilder)
        environment_.webViewWidgetBuilder = EmbeddedWebViewPage::build;
    if (!environment_.pdfPageBuilder)
        environment_.pdfPageBuilder = defaultEmbeddedPdfPageBuilder;
    if (!environment_.supportPageBuilder)
        environment_.supportPageBuilder = SupportPage::build;

    if (const auto* pdf = std::get_if<ResourcesPdfContent>(&kind_)) {
        visibility_ = new PdfViewerVisibilityScope(this, false);
        // The user manual has its own service; every other document type uses the handbook's. This
        // call also builds the first content, even when the service is null.
        setDownloadService(pdf->documentConfig->type == PdfDocumentType::userManual
                ? environment_.userManualPdfDownloadService
                : environment_.handbookPdfDownloadService);
    } else if (std::holds_alternative<ResourcesSupportContent>(kind_)) {
        replaceContent(environment_.supportPageBuilder(
            this, active_, environment_.focusSupportEntry, nullptr));
    } else if (std::holds_alternative<ResourcesActionContent>(kind_)) {
        // An empty widget: the entry runs an action and has nothing to show, but its panel still
        // takes up its position in the hub's stack.
        replaceContent(new QWidget(this));
    }
    // Web panels are built by the hub's first updateWebView().
}

ResourcesHubContentPanel::~ResourcesHubContentPanel() = default;

void ResourcesHubContentPanel::replaceContent(QWidget* content)
{
    // A builder that updated the current widget returns the same pointer; going on would delete
    // the widget that is still in use.
    if (content == content_)
        return;
    if (content_) {
        layout()->removeWidget(content_);
        // deleteLater() leaves the old widget alive until control is back in the event loop, which
        // matters if one of its own signals led here. It is hidden now so that it does not show
        // beside its successor until then.
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_)
        layout()->addWidget(content_);
}

void ResourcesHubContentPanel::updateWebView(const ResourcesWebViewPanelArguments& arguments)
{
    if (!std::holds_alternative<ResourcesWebViewContent>(kind_))
        return;
    active_ = arguments.isActive;
    // On the first call `content_` is null and the builder has to create the widget; later it can
    // update the one it gets.
    replaceContent(environment_.webViewWidgetBuilder(this, arguments, content_));
}

void ResourcesHubContentPanel::setActive(bool active)
{
    // The hub calls this on each refresh, also for download progress, so a repeated value must not
    // reach the support page again.
    if (active == active_)
        return;
    active_ = active;
    if (visibility_)
        visibility_->setVisible(active);
    // A PDF page stays as it is and only its visibility scope changes; the support page learns its
    // activity through its builder.
    if (std::holds_alternative<ResourcesSupportContent>(kind_))
        replaceContent(environment_.supportPageBuilder(
            this, active_, environment_.focusSupportEntry, content_));
}

void ResourcesHubContentPanel::setDownloadService(PdfDownloadService* service)
{
    if (!std::holds_alternative<ResourcesPdfContent>(kind_))
        return;
    // The check on `content_` lets the first call through when the service is null: both pointers
    // are then equal, but the status page has yet to be built.
    if (service == service_ && content_)
        return;
    // Without this the panel would still refresh on signals of the former service.
    disconnect(serviceConnection_);
    service_ = service;
    if (service_)
        serviceConnection_ = connect(
            service_, &PdfDownloadService::changed, this, &ResourcesHubContentPanel::refreshPdf);
    // Another service: the status page follows the new one.
    if (!shownPdfPath_) {
        shownPdfPath_.reset();
        replaceContent(nullptr);
    }
    refreshPdf();
}

void ResourcesHubContentPanel::refreshPdf()
{
    const auto& pdf = std::get<ResourcesPdfContent>(kind_);
    std::optional<QString> path;
    if (service_) {
        const std::optional<QString>& cached = service_->snapshot().cachedFilePath;
        if (cached && !cached->isEmpty())
            path = *cached;
    }
    // Progress signals arrive with no path while none is shown, so the status page stays in place.
    // When the path appears the viewer replaces it, and the viewer is rebuilt only if a later path
    // differs.
    if (content_ && path == shownPdfPath_)
        return;
    shownPdfPath_ = path;
    if (path)
        replaceContent(environment_.pdfPageBuilder(this, *path, *pdf.documentConfig, pdf.holder));
    else
        replaceContent(new PdfDownloadStatusPage(*pdf.documentConfig, service_, this));
}

} // namespace veloran
