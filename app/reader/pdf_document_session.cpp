/*
 * Drives one file from opening to publication, reacting to the controller's signals. A successful
 * load puts the document in the holder; readiness then adds the text searcher and starts the
 * outline load, and losing the document withdraws them all. The id of the last published document
 * keeps repeated ready signals from publishing twice. Handlers ignore signals until start() has
 * run, and holder and controller are held by QPointer, so a vanished one reads as null.
 */
#include "app/reader/pdf_document_session.h"

#include "app/common/error_reporter.h"
#include "app/documents/pdf_download_log.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QFileInfo>

namespace veloran {

namespace {

QCoro::Task<> openInController(QPointer<PdfViewerController> controller, QString filePath)
{
    if (!controller)
        co_return;
    auto opening = controller->openFile(std::move(filePath));
    co_await std::move(opening); // the controller's signals tell the session how it ended
}

} // namespace

// `holder` is dereferenced here to fetch its controller, so it must not be null. Signals are
// connected before anything opens, so start() misses none of them.
PdfDocumentSession::PdfDocumentSession(QString filePath, PdfDocumentConfig config,
    PdfViewerControllerHolding* holder, PdfPageLogFunction log, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_config(std::move(config))
    , m_holder(holder)
    , m_controller(holder->controller())
    , m_log(std::move(log))
{
    connect(m_controller, &PdfViewerController::loadProgress, this,
        [this](qint64 bytesLoaded, qint64 totalBytes) {
            // A total of zero or less means the size is unknown and is passed on as nullopt.
            emit loadProgress(
                bytesLoaded, totalBytes > 0 ? std::optional<qint64>(totalBytes) : std::nullopt);
        });
    connect(m_controller, &PdfViewerController::documentLoadFinished, this,
        &PdfDocumentSession::handleLoadFinished);
    connect(
        m_controller, &PdfViewerController::readyChanged, this, &PdfDocumentSession::handleReady);
    connect(m_controller, &PdfViewerController::documentChanged, this,
        &PdfDocumentSession::handleDocumentChanged);
}

PdfDocumentSession::~PdfDocumentSession() = default;

void PdfDocumentSession::start()
{
    if (m_started || !m_controller || !m_holder)
        return;
    m_started = true;
    const PdfDocumentRef& shown = m_controller->document();
    if (shown && shown->filePath() == m_filePath) {
        // The run's controller already holds this file (the page was built again): what is
        // published stays, unless the page went before the viewer was ready.
        if (m_holder->textSearcher())
            m_publishedDocumentId = shown->id();
        setState(State::shown);
        handleReady(m_controller->isReady());
        return;
    }
    // The state begins as loading, so this emits no stateChanged on a first start.
    setState(State::loading);
    detach(openInController(m_controller, m_filePath));
}

void PdfDocumentSession::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PdfDocumentSession::handleLoadFinished(bool ok)
{
    if (!m_started || !m_holder)
        return;
    if (ok) {
        m_holder->replaceDocumentRef(m_controller->document());
        setState(State::shown);
        return;
    }
    logPdfDownloadError(QStringLiteral("viewer load failed for ") + m_config.pdfFileName
        + QStringLiteral(" from ") + QFileInfo(m_filePath).absolutePath());
    reportError(QStringLiteral("Bad state: PDF load finished unsuccessfully for ") + m_filePath
        + QStringLiteral(". (while loading PDF file ") + m_filePath + QStringLiteral(")"));
    reportError(m_controller->loadError() + QStringLiteral(" (while rendering PDF file ")
        + m_filePath + QStringLiteral(")"));
    setState(State::failed);
}

void PdfDocumentSession::handleReady(bool ready)
{
    if (!m_started || !m_holder || !m_controller)
        return;
    const PdfDocumentRef& document = m_controller->document();
    // A different document id passes this check, so a replaced document gets its own searcher.
    if (!ready || !document || document->id() == m_publishedDocumentId)
        return;
    m_publishedDocumentId = document->id();
    m_holder->replaceTextSearcher(std::make_shared<DocumentTextSearcher>(m_controller, m_holder));
    // A copy, since `document` refers to the controller's own reference, which can change before
    // the outline is loaded.
    const PdfDocumentRef loaded = document;
    // A view shows the document: its outline (the file read whole and parsed) waits for the
    // first page to be drawn.
    const auto loadOutline = [this, loaded] {
        // The callback may run much later; by then the controller may show another document, whose
        // outline must not be overwritten by this one's.
        if (!m_holder || !m_controller || m_controller->document() != loaded)
            return;
        detach(loadPdfOutlineSafely(
            *m_holder, [loaded] { return loaded->loadOutline(); }, m_log));
    };
    // With no view attached no page would be drawn to wait for, so the outline loads at once.
    if (m_controller->hasAttachedView())
        loaded->afterFirstPageDrawn(this, loadOutline);
    else
        loadOutline();
}

void PdfDocumentSession::handleDocumentChanged()
{
    // Only the loss of the document matters here: a controller that still has one is left to the
    // load and ready handlers, while a destroyed controller counts as having none.
    if (!m_started || !m_holder || (m_controller && m_controller->document()))
        return;
    // Back to "nothing published", so that the next ready document is published even if it is the
    // same one again.
    m_publishedDocumentId = 0;
    m_holder->replaceDocumentRef(nullptr);
    m_holder->replaceTextSearcher(nullptr);
    m_holder->replaceOutline(std::nullopt);
}

} // namespace veloran
