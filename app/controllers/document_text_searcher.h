#pragma once

#include "app/app_export.h"
#include "app/controllers/pdf_text_searcher_handle.h"

#include <QColor>
#include <QPointer>
#include <memory>

namespace veloran {

class PdfTextSearch;
class PdfViewerController;
class PdfViewerControllerHolding;

// A document's text searcher over the viewing component's text search of its viewer
// controller (context of 81 characters). Made by the PDF page when its viewer is ready and
// owned by the document's holder from then on. GUI thread only.
class VELORAN_APP_EXPORT DocumentTextSearcher : public PdfTextSearcherHandle
{
public:
    static constexpr int contextLength = 81;
    static inline const QColor matchColor = QColor(255, 235, 59, 110);
    static inline const QColor currentMatchColor = QColor(255, 152, 0, 150);

    DocumentTextSearcher(PdfViewerController* controller, PdfViewerControllerHolding* holder);
    ~DocumentTextSearcher() override;

    PdfTextSearch* textSearch() const { return textSearch_.get(); }
    PdfViewerControllerHolding* holder() const { return holder_; }
    bool isDisposed() const { return disposed_; }

    void setActive(bool active) override;
    bool isActive() const override;
    void paintMatches(QPainter& painter, const QRectF& pageRect, int pageIndex) const override;
    void onMatchesChanged(QObject* context, std::function<void()> listener) const override;
    void dispose() override;

private:
    std::unique_ptr<PdfTextSearch> textSearch_;
    QPointer<PdfViewerController> controller_;
    PdfViewerControllerHolding* holder_;
    bool disposed_ = false;
};

} // namespace veloran
