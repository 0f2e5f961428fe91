#pragma once

#include "app/app_core_export.h"
#include "app/common/value_notifier.h"
#include "app/documents/pdf_document_config.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_outline_node.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class DocumentTextSearcher;
class PdfViewerController;

// One asynchronous navigation step. Write it as a plain callable that calls a coroutine
// function with its values as parameters (never a coroutine lambda with captures).
using PdfNavigationAction = std::function<QCoro::Task<>()>;

using PdfTextSearcherRef = std::shared_ptr<DocumentTextSearcher>;
using PdfOutline = std::optional<QList<PdfOutlineNode>>;

// A document's state shared by everything that acts on it (the shell's keys and app bar,
// the navigation popover, the PDF page): the viewer controller of the run, the one-at-a-time
// navigation and what the PDF page publishes once the document is loaded. GUI thread only.
class VELORAN_APP_CORE_EXPORT PdfViewerControllerHolding : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Never changes and never null.
    virtual PdfViewerController* controller() const = 0;
    virtual bool navigationInFlight() const = 0;

    // None until the PDF page publishes one.
    virtual const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable() const = 0;
    const PdfTextSearcherRef& textSearcher() const { return textSearcherListenable().value(); }
    virtual const ValueNotifier<PdfDocumentRef>& documentRef() const = 0;
    virtual const ValueNotifier<PdfOutline>& outline() const = 0;

    // Runs `action` unless a navigation of this document is already running, in which case
    // the request is dropped and the task completes at once. The in-flight flag is raised
    // before the action starts, so of two requests made in one turn of the event loop the
    // second is dropped; it is lowered (and announced) before a failure of the action is
    // passed on, so it never sticks.
    virtual QCoro::Task<> runSerializedNavigation(PdfNavigationAction action) = 0;
    // Tells the pageSettled listeners that a navigation has landed on its page.
    virtual void notifyPageSettled() = 0;

    // Disposes the current searcher, unless it is `searcher` itself, and publishes `searcher`.
    virtual void replaceTextSearcher(PdfTextSearcherRef searcher) = 0;
    virtual void replaceDocumentRef(PdfDocumentRef ref) = 0;
    virtual void replaceOutline(PdfOutline nodes) = 0;

signals:
    void pageSettled();
    void navigationInFlightChanged(bool inFlight);
};

class VELORAN_APP_CORE_EXPORT SharedPdfViewerControllerHolder : public PdfViewerControllerHolding
{
    Q_OBJECT

public:
    explicit SharedPdfViewerControllerHolder(QObject* parent = nullptr);
    ~SharedPdfViewerControllerHolder() override;

    PdfViewerController* controller() const override { return m_controller; }
    bool navigationInFlight() const override { return m_navigationInFlight; }

    const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable() const override
    {
        return m_textSearcherListenable;
    }
    const ValueNotifier<PdfDocumentRef>& documentRef() const override { return m_documentRef; }
    const ValueNotifier<PdfOutline>& outline() const override { return m_outline; }

    QCoro::Task<> runSerializedNavigation(PdfNavigationAction action) override;
    void notifyPageSettled() override;

    void replaceTextSearcher(PdfTextSearcherRef searcher) override;
    void replaceDocumentRef(PdfDocumentRef ref) override;
    void replaceOutline(PdfOutline nodes) override;

private:
    void setNavigationInFlight(bool inFlight);

    PdfViewerController* m_controller; // child of this holder
    bool m_navigationInFlight = false;
    ValueNotifier<PdfTextSearcherRef> m_textSearcherListenable;
    ValueNotifier<PdfDocumentRef> m_documentRef;
    ValueNotifier<PdfOutline> m_outline;
};

// Awaits `move`, a move of the holder's viewer that answers whether it moved, then, when it
// moved and the holder still lives, tells the holder's pageSettled listeners once. Every
// navigation that lands on a page announces it through here. Completes with whether it moved.
VELORAN_APP_CORE_EXPORT QCoro::Task<bool> settlePageAfter(
    QPointer<PdfViewerControllerHolding> holder, QCoro::Task<bool> move);

// The process-wide holders, one per document, made on first use (GUI thread, after the
// application object) and never disposed.
VELORAN_APP_CORE_EXPORT const std::map<PdfDocumentType, SharedPdfViewerControllerHolder*>&
sharedPdfViewerControllerHolders();
VELORAN_APP_CORE_EXPORT SharedPdfViewerControllerHolder& pdfViewerControllerHolderFor(
    PdfDocumentType type);
VELORAN_APP_CORE_EXPORT SharedPdfViewerControllerHolder& handbookPdfViewerControllerHolder();
VELORAN_APP_CORE_EXPORT SharedPdfViewerControllerHolder& userManualPdfViewerControllerHolder();

struct VELORAN_APP_CORE_EXPORT HandbookPdfViewerControllerHolder
{
    static SharedPdfViewerControllerHolder& instance();
};

struct VELORAN_APP_CORE_EXPORT UserManualPdfViewerControllerHolder
{
    static SharedPdfViewerControllerHolder& instance();
};

} // namespace veloran
