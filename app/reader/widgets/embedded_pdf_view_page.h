#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/reader/follow_pdf_link.h"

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
    PdfLinkUrlOpener openUrl; // empty: links to addresses do not open
    PdfPageLogFunction log; // empty: no log lines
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

    // The hub's builder of its document pages with these options.
    static PdfViewerBuilder builder(EmbeddedPdfViewPageOptions options);

    const QString& filePath() const { return m_filePath; }
    PdfViewerControllerHolding* holder() const { return m_holder; }
    // What the builder made; null for a relative path.
    QWidget* viewer() const { return m_viewer; }
    PdfErrorBanner* errorBanner() const { return m_error; }
    HandbookPageIndicatorOverlay* pageIndicator() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Becoming the shown content hands the keyboard to the viewer.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followLink(const PdfLink& link);
    void handlePageDistributionChanged();
    void handleVisibilityChanged(bool visible);
    void scheduleSearcherActivity();
    void applySearcherActivity();
    void placeOverlay();

    QString m_filePath;
    PdfDocumentConfig m_config;
    PdfViewerControllerHolding* m_holder;
    EmbeddedPdfViewPageOptions m_options;
    QPointer<PdfViewerVisibilityScope> m_visibility;
    bool m_visible = true;
    QWidget* m_viewer = nullptr;
    PdfErrorBanner* m_error = nullptr;
    HandbookPageIndicatorOverlay* m_overlay = nullptr;
};

} // namespace veloran
