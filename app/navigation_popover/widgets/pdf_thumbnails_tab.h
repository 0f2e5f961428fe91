#pragma once

#include "app/app_export.h"
#include "app/reader/pdf_page_distribution.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QStackedWidget;

namespace veloran {

class PdfImageCacheBudget;
class PdfThumbnailStrip;

// The "Thumbnails" tab: every page of the document, grouped as the reader lays pages out and
// following the distribution while shown. A click on a page goes there through the holder's
// one-at-a-time navigation, keeping the zoom; a click while another move runs, or before the
// viewer is ready, does nothing. The list opens at the page the reader shows and marks it while
// the reader moves. Images share `sharedBudget` (empty: the viewers' budget).
class VELORAN_APP_EXPORT PdfThumbnailsTab : public QWidget
{
    Q_OBJECT

public:
    PdfThumbnailsTab(const ValueNotifier<PdfDocumentRef>& documentRef,
        PdfViewerControllerHolding* holder,
        const ValueNotifier<PdfPageDistribution>& pageDistributionListenable,
        QWidget* parent = nullptr, std::shared_ptr<PdfImageCacheBudget> sharedBudget = nullptr);

    // Null while there is nothing to list.
    PdfThumbnailStrip* strip() const { return m_strip; }
    QLabel* message() const { return m_message; }

private:
    void rebuild();
    void handleDistributionChanged();
    void handleThumbnailTap(int pageNumber);
    void showCurrentPage();

    const ValueNotifier<PdfDocumentRef>& m_documentRef;
    QPointer<PdfViewerControllerHolding> m_holder;
    const ValueNotifier<PdfPageDistribution>& m_distribution;
    std::shared_ptr<PdfImageCacheBudget> m_sharedBudget;
    QStackedWidget* m_layers;
    QLabel* m_message;
    PdfThumbnailStrip* m_strip = nullptr;
    quint64 m_shownDocumentId = 0;
};

} // namespace veloran
