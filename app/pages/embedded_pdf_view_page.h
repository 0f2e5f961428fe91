#pragma once

#include "app/app_export.h"
#include "app/controllers/follow_pdf_link.h"
#include "app/models/pdf_document_config.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace veloran {

class HandbookPageIndicatorOverlay;
class PdfViewerControllerHolding;
class PdfViewerVisibilityScope;
class PdfErrorBanner;

// Whether `path` is absolute by POSIX rules ("/…") or by Windows rules ("C:\…", "C:/…",
// "C:", "\\server\share", "\…").
VELORAN_APP_EXPORT bool isAbsolutePdfFilePath(const QString& path);

// Builds the control that shows the document (as a child of `parent`).
using PdfViewerBuilder = std::function<QWidget*(QWidget* parent, const QString& filePath,
    const PdfDocumentConfig& documentConfig, PdfViewerControllerHolding* holder)>;

struct EmbeddedPdfViewPageOptions
{
    PdfViewerBuilder pdfViewerBuilder; // empty: the page's own EmbeddedPdfViewer
    PdfLinkUrlOpener openUrl; // empty: pdfLinkUrlOpener()
    PdfPageLogFunction log; // empty: the application log
};

// One cached document in its Resources panel: the viewer at the back and the page-number
// overlay in front, over the theme's surface. It follows links (an external link that does
// not open shows a snack message while the panel is visible), ends every change of page
// distribution at the cover scale of the new layout and keeps the document's text searcher
// active exactly while its panel is visible. A relative path never reaches the viewer: it is
// reported and the error banner is shown. Create it under its PdfViewerVisibilityScope.
class VELORAN_APP_EXPORT EmbeddedPdfViewPage : public QWidget
{
    Q_OBJECT
public:
    EmbeddedPdfViewPage(QString filePath, const PdfDocumentConfig& documentConfig,
        PdfViewerControllerHolding* holder, EmbeddedPdfViewPageOptions options, QWidget* parent);
    ~EmbeddedPdfViewPage() override;

    const QString& filePath() const { return filePath_; }
    PdfViewerControllerHolding* holder() const { return holder_; }
    // What the builder made; null for a relative path.
    QWidget* viewer() const { return viewer_; }
    PdfErrorBanner* errorBanner() const { return error_; }
    HandbookPageIndicatorOverlay* pageIndicator() const { return overlay_; }
    bool isShownVisible() const { return visible_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followLink(const PdfLink& link);
    void handlePageDistributionChanged();
    void handleVisibilityChanged(bool visible);
    void scheduleSearcherActivity();
    void applySearcherActivity();
    void placeOverlay();

    QString filePath_;
    PdfDocumentConfig config_;
    PdfViewerControllerHolding* holder_;
    EmbeddedPdfViewPageOptions options_;
    QPointer<PdfViewerVisibilityScope> visibility_;
    bool visible_ = true;
    QWidget* viewer_ = nullptr;
    PdfErrorBanner* error_ = nullptr;
    HandbookPageIndicatorOverlay* overlay_ = nullptr;
};

} // namespace veloran
