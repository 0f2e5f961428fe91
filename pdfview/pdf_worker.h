#pragma once

#include "pdfview/pdfview_export.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace veloran {

class PdfDocument;

// Lower values run first. A view's stand-in previews wait for the sharp images of every view;
// background work (measuring pages after the first page shows) runs only when nothing else
// waits.
enum class PdfWorkPriority {
    lens = 0,
    viewer = 1,
    preview = 2,
    text = 3,
    thumbnail = 4,
    background = 5
};

// A picture of part of a page. The page is drawn at `fullSize` pixels; `clip` (inside
// that full size) is the part returned, so a tile of a huge zoom costs only its own pixels.
// An empty clip means the whole page.
struct VELORAN_PDFVIEW_EXPORT PdfRenderRequest
{
    std::shared_ptr<PdfDocument> document;
    int pageIndex = 0;
    QSize fullSize;
    QRect clip;
    QColor background = Qt::white; // opaque page background drawn below the content
    bool annotations = true; // annotations and form fields drawn
    PdfWorkPriority priority = PdfWorkPriority::viewer;
    // Set by the worker once this request's image is drawn.
    std::shared_ptr<std::atomic<bool>> drawn = nullptr;
    // When set before this request starts, another request drew what made it useless: the
    // engine is not asked and a null image comes back.
    std::shared_ptr<const std::atomic<bool>> skipWhenSet = nullptr;
};

using PdfRequestId = quint64;

// The one thread on which the PDF engine runs: page rendering, text extraction, outline and
// links. Jobs are taken by priority, then in order of submission. A result comes back on
// the GUI thread, queued, stamped with the id of its request; a cancelled request delivers
// nothing (an awaited one completes with an empty result instead of hanging).
class VELORAN_PDFVIEW_EXPORT PdfWorker : public QObject
{
    Q_OBJECT
public:
    // Starts the worker thread (idempotent). Call once at start-up from the GUI thread.
    static void initialize();
    // The worker; starts it on first use.
    static PdfWorker& instance();

    // Renders on the worker; `done` runs on `context`'s thread unless `context` died or the
    // request was cancelled first.
    PdfRequestId render(
        PdfRenderRequest request, QObject* context, std::function<void(PdfRequestId, QImage)> done);
    // Awaitable form; a null image when cancelled or failed.
    QCoro::Task<QImage> renderImage(PdfRenderRequest request);

    // Runs `job` on the worker; nothing comes back. Any thread.
    void runDetached(PdfWorkPriority priority, std::function<void()> job);

    // Runs `teardown` on the worker after the jobs already waiting at the lowest priority, or
    // here and now when called on the worker itself or once it has stopped (at exit): what it
    // frees (an engine's parsed document) takes long enough to stall the GUI thread. Any thread.
    static void runTeardown(std::function<void()> teardown);

    // Drops a request that has not started; one already running delivers nothing.
    void cancel(PdfRequestId id);

    // Runs `job` on the worker thread and completes with its value on the GUI thread.
    // An exception thrown by the job is rethrown to the awaiter.
    template<class T> QCoro::Task<T> run(PdfWorkPriority priority, std::function<T()> job);

    // Number of jobs waiting (for tests and diagnostics).
    int pendingCount() const;
    // Told of each job's priority on the worker thread as the job starts (for tests and
    // diagnostics: which work the engine takes up first); an empty function stops it.
    void setStartObserver(std::function<void(PdfWorkPriority)> observer);
    // Whether a job that runs before `priority` waits: long work at that priority stops early
    // for it. Any thread.
    bool hasWorkBefore(PdfWorkPriority priority) const;
    // Render requests made since the worker started, of every requester (for tests and
    // diagnostics: a view that must stay idle can be checked against it).
    quint64 renderRequestCount() const { return m_renderRequests; }
    // Pages the engine has drawn since the worker started (requests skipped or cancelled
    // before they ran do not count).
    quint64 engineRenderCount() const;

    // How long the worker's end waits for the job it is running. A job still running then (an
    // engine call that never returns) keeps its thread, left to end with the process, and what
    // is left to tear down is left with it: every engine call waits for that one (QtPdf runs
    // one call at a time per process).
    static constexpr std::chrono::milliseconds stopLimit {2000};

    ~PdfWorker() override;

private:
    PdfWorker();
    struct Private;
    struct Job;
    struct LeftBehind;
    static LeftBehind& leftBehind();
    PdfRequestId post(
        PdfWorkPriority priority, std::function<void()> onWorker, std::function<void()> onCancel);
    void postWithId(PdfRequestId id, PdfWorkPriority priority, std::function<void()> onWorker,
        std::function<void()> onCancel);
    PdfRequestId takeId();
    std::unique_ptr<Private> d;
    std::atomic<quint64> m_renderRequests {0};

    template<class T> struct RunAwaiter;
};

template<class T> struct PdfWorker::RunAwaiter
{
    PdfWorker* worker;
    PdfWorkPriority priority;
    std::function<T()> job;
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto s = state;
        auto work = std::move(job);
        QObject* gui = worker;
        worker->post(
            priority,
            [s, work = std::move(work), gui, handle]() {
                try {
                    s->value.emplace(work());
                } catch (...) {
                    s->error = std::current_exception();
                }
                QMetaObject::invokeMethod(
                    gui, [handle]() { handle.resume(); }, Qt::QueuedConnection);
            },
            [s, handle]() {
                s->error = std::make_exception_ptr(std::runtime_error("PDF job cancelled"));
                handle.resume();
            });
    }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }
};

template<class T> QCoro::Task<T> PdfWorker::run(PdfWorkPriority priority, std::function<T()> job)
{
    // The awaiter is a named local: GCC 12 mishandles temporaries inside co_await.
    RunAwaiter<T> awaiter {this, priority, std::move(job)};
    T value = co_await awaiter;
    co_return value;
}

} // namespace veloran
