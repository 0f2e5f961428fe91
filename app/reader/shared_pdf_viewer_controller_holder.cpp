/*
 * Keeps the viewer state shared for one document and lets one navigation run at a time. A
 * navigation raises the in-flight flag, awaits its action and lowers the flag again, while
 * settlePageAfter() announces a landing from inside such an action. Published values sit in
 * notifiers, and replacing the searcher also disposes the old one. The functions at the end give
 * access to one lasting holder per document type.
 */
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include "app/reader/document_text_searcher.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPointer>
#include <exception>

namespace veloran {

SharedPdfViewerControllerHolder::SharedPdfViewerControllerHolder(QObject* parent)
    : PdfViewerControllerHolding(parent)
    , m_controller(new PdfViewerController(this))
{ }

SharedPdfViewerControllerHolder::~SharedPdfViewerControllerHolder() = default;

QCoro::Task<> SharedPdfViewerControllerHolder::runSerializedNavigation(PdfNavigationAction action)
{
    // No suspension lies between this test and raising the flag, so on the GUI thread no other
    // request can slip in between.
    if (m_navigationInFlight)
        co_return;
    setNavigationInFlight(true);
    // A holder made for one screen (not the process-wide ones) can go while its jump runs.
    const QPointer<SharedPdfViewerControllerHolder> self(this);
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        // Keeping the exception in the coroutine's frame covers a throw from the call as well as
        // from the await, and lets it be passed on even if the holder is gone.
        failure = std::current_exception();
    }
    if (self)
        self->setNavigationInFlight(false);
    if (failure)
        std::rethrow_exception(failure);
}

void SharedPdfViewerControllerHolder::notifyPageSettled()
{
    emit pageSettled();
}

void SharedPdfViewerControllerHolder::replaceTextSearcher(PdfTextSearcherRef searcher)
{
    // Publishing the same searcher again must not dispose it, as it would remain in use.
    if (searcher == m_textSearcherListenable.value())
        return;
    // Disposal precedes publication, so listeners told of the new searcher find the old one
    // already stopped. The reference points into the notifier, so it is used before setValue(). A
    // null `searcher` just clears the slot.
    if (const PdfTextSearcherRef& current = m_textSearcherListenable.value())
        current->dispose();
    m_textSearcherListenable.setValue(std::move(searcher));
}

void SharedPdfViewerControllerHolder::replaceDocumentRef(PdfDocumentRef ref)
{
    m_documentRef.setValue(std::move(ref));
}

void SharedPdfViewerControllerHolder::replaceOutline(PdfOutline nodes)
{
    m_outline.setValue(std::move(nodes));
}

void SharedPdfViewerControllerHolder::setNavigationInFlight(bool inFlight)
{
    // Stored before the signal, so a listener that asks navigationInFlight() gets the new value.
    m_navigationInFlight = inFlight;
    emit navigationInFlightChanged(inFlight);
}

QCoro::Task<bool> settlePageAfter(
    QPointer<PdfViewerControllerHolding> holder, QCoro::Task<bool> move)
{
    const bool moved = co_await std::move(move);
    // The holder may have been destroyed during the await, hence the weak pointer. If the move
    // throws, the exception leaves at the await and nothing is announced.
    if (moved && holder)
        holder->notifyPageSettled();
    co_return moved;
}

const std::map<PdfDocumentType, SharedPdfViewerControllerHolder*>&
sharedPdfViewerControllerHolders()
{
    // Never freed: the holders and their controllers live as long as the process.
    static const auto* holders = new std::map<PdfDocumentType, SharedPdfViewerControllerHolder*> {
        {PdfDocumentType::handbook, new SharedPdfViewerControllerHolder()},
        {PdfDocumentType::userManual, new SharedPdfViewerControllerHolder()},
    };
    return *holders;
}

SharedPdfViewerControllerHolder& pdfViewerControllerHolderFor(PdfDocumentType type)
{
    // A type without an entry in the map makes at() throw std::out_of_range, so a new document
    // type needs its holder added above.
    return *sharedPdfViewerControllerHolders().at(type);
}

SharedPdfViewerControllerHolder& handbookPdfViewerControllerHolder()
{
    return pdfViewerControllerHolderFor(PdfDocumentType::handbook);
}

SharedPdfViewerControllerHolder& userManualPdfViewerControllerHolder()
{
    return pdfViewerControllerHolderFor(PdfDocumentType::userManual);
}

SharedPdfViewerControllerHolder& HandbookPdfViewerControllerHolder::instance()
{
    return handbookPdfViewerControllerHolder();
}

SharedPdfViewerControllerHolder& UserManualPdfViewerControllerHolder::instance()
{
    return userManualPdfViewerControllerHolder();
}

} // namespace veloran
