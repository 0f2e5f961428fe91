#pragma once

#include "app/app_export.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/models/pdf_page_distribution.h"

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
// viewer is ready, does nothing. Images share `sharedBudget` (empty: the viewers' budget).
class VELORAN_APP_EXPORT PdfThumbnailsTab : public QWidget
{
    Q_OBJECT

public:
    PdfThumbnailsTab(const ValueNotifier<PdfDocumentRef>& documentRef,
        PdfViewerControllerHolding* holder,
        const ValueNotifier<PdfPageDistribution>& pageDistributionListenable,
        QWidget* parent = nullptr, std::shared_ptr<PdfImageCacheBudget> sharedBudget = nullptr);

    // Null while there is nothing to list.
    PdfThumbnailStrip* strip() const { return strip_; }
    QLabel* message() const { return message_; }

private:
    void rebuild();
    void handleDistributionChanged();
    void handleThumbnailTap(int pageNumber);

    const ValueNotifier<PdfDocumentRef>& documentRef_;
    QPointer<PdfViewerControllerHolding> holder_;
    const ValueNotifier<PdfPageDistribution>& distribution_;
    std::shared_ptr<PdfImageCacheBudget> sharedBudget_;
    QStackedWidget* layers_;
    QLabel* message_;
    PdfThumbnailStrip* strip_ = nullptr;
    quint64 shownDocumentId_ = 0;
};

} // namespace veloran
