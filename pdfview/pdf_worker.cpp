#include "pdfview/pdf_worker.h"

#include "engine/background_pool.h"
#include "pdfview/pdf_document.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace veloran {

struct PdfWorker::Job
{
    PdfRequestId id = 0;
    std::function<void()> onWorker;
    std::function<void()> onCancel; // GUI thread, when dropped before it ran
};

struct PdfWorker::Private
{
    std::mutex mutex;
    std::condition_variable wake;
    // (priority, sequence) → job: lower priority value first, then first come.
    std::map<std::pair<int, PdfRequestId>, Job> queue;
    std::unordered_map<PdfRequestId, std::pair<int, PdfRequestId>> index;
    std::atomic<PdfRequestId> nextId = 1;
    PdfRequestId running = 0;
    // Requests cancelled while they ran: their results are dropped on delivery.
    std::unordered_set<PdfRequestId> cancelledRunning;

    bool takeCancelled(PdfRequestId id)
    {
        std::lock_guard lock(mutex);
        return cancelledRunning.erase(id) > 0;
    }
    bool stopping = false;
    std::unique_ptr<QThread> thread;
    std::function<void(PdfWorkPriority)> startObserver; // under mutex

    void loop()
    {
        for (;;) {
            Job job;
            std::function<void(PdfWorkPriority)> observer;
            PdfWorkPriority priority = PdfWorkPriority::background;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping)
                    return;
                auto it = queue.begin();
                priority = PdfWorkPriority(it->first.first);
                observer = startObserver;
                job = std::move(it->second);
                index.erase(job.id);
                queue.erase(it);
                running = job.id;
            }
            if (observer)
                observer(priority);
            job.onWorker();
            {
                std::lock_guard lock(mutex);
                running = 0;
            }
        }
    }
};

namespace {
QPointer<PdfWorker> s_instance;
// The worker teardowns are handed to, and the lock that keeps it from stopping while one is
// handed over.
std::mutex s_runningMutex;
PdfWorker* s_running = nullptr;
// A job outlived the worker's end: engine calls would wait for it for ever.
std::atomic<bool> s_engineStuck = false;
std::atomic<quint64> s_engineRenders {0};

QImage renderOnWorker(const PdfRenderRequest& request)
{
    if (request.skipWhenSet && request.skipWhenSet->load())
        return {};
    QPdfDocument* engine = request.document ? request.document->engineDocument() : nullptr;
    if (!engine || request.pageIndex < 0 || request.pageIndex >= request.document->pageCount()
        || request.fullSize.isEmpty())
        return {};
    // The engine checks the page's objects to draw it anyway; its size comes with it.
    request.document->measurePage(request.pageIndex);
    const QRect full(QPoint(0, 0), request.fullSize);
    const QRect clip = request.clip.isEmpty() ? full : request.clip.intersected(full);
    if (clip.isEmpty())
        return {};
    QPdfDocumentRenderOptions options;
    options.setScaledSize(request.fullSize);
    options.setScaledClipRect(clip);
    if (request.annotations)
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    ++s_engineRenders;
    QImage image = engine->render(request.pageIndex, clip.size(), options);
    request.document->notePageDrawn();
    if (image.isNull())
        return {};
    // The engine leaves the page transparent: the background goes under its drawing in the
    // engine's own image, which is handed over as it is (a page is megabytes: a second image
    // and a copy of it cost more than the drawing of a simple page).
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(image.rect(), request.background);
    }
    // Opaque now: views copy it to the screen without blending.
    if (request.background.alpha() == 255)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    if (request.drawn)
        request.drawn->store(true);
    return image;
}
} // namespace

// What a stuck job keeps: its worker's thread and state, and the work that would wait for it.
// Held for the process's end, never freed.
struct PdfWorker::LeftBehind
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Private>> workers;
    std::vector<std::function<void()>> work;
};

PdfWorker::LeftBehind& PdfWorker::leftBehind()
{
    static auto* left = new LeftBehind();
    return *left;
}

PdfWorker::PdfWorker()
    : d(std::make_unique<Private>())
{
    d->thread.reset(QThread::create([p = d.get()] { p->loop(); }));
    d->thread->setObjectName(QStringLiteral("PdfWorker"));
    d->thread->start();
    std::lock_guard lock(s_runningMutex);
    s_running = this;
}

PdfWorker::~PdfWorker()
{
    {
        std::lock_guard lock(s_runningMutex);
        if (s_running == this)
            s_running = nullptr;
    }
    // Jobs never run are dropped outside the lock: a teardown among them runs as they go.
    std::map<std::pair<int, PdfRequestId>, Job> dropped;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        dropped.swap(d->queue);
        d->index.clear();
    }
    d->wake.notify_all();
    if (d->thread->wait(QDeadlineTimer(stopLimit))) {
        dropped.clear();
        return;
    }
    s_engineStuck = true;
    std::fprintf(stderr,
        "Veloran: a PDF job did not end within %lld ms; the process ends without it.\n",
        static_cast<long long>(stopLimit.count()));
    // The running job goes on using the thread and the state; the engines of the jobs never run
    // would wait for it to be freed.
    LeftBehind& left = leftBehind();
    const std::lock_guard lock(left.mutex);
    left.workers.push_back(std::move(d));
    for (auto& entry : dropped)
        left.work.push_back(std::move(entry.second.onWorker));
}

void PdfWorker::initialize()
{
    instance();
}

namespace {

// The application's end waits for its thread pool's jobs and then tears it down before it
// deletes its children: a worker still running then could start pool jobs (a document's
// teardown, a read of its file) on a pool that is going away. It stops first instead.
void stopWorkerBeforeTheApplicationEnds()
{
    delete s_instance.data();
}

} // namespace

PdfWorker& PdfWorker::instance()
{
    if (!s_instance) {
        // Owned by the application object so the thread stops before the application ends.
        auto* worker = new PdfWorker();
        worker->setParent(QCoreApplication::instance());
        s_instance = worker;
        // The background pool's end comes after the worker's (post routines run last added
        // first): the documents the worker frees as it stops may still read on the pool.
        backgroundPool();
        qAddPostRoutine(stopWorkerBeforeTheApplicationEnds);
    }
    return *s_instance;
}

PdfRequestId PdfWorker::takeId()
{
    return d->nextId++;
}

PdfRequestId PdfWorker::post(
    PdfWorkPriority priority, std::function<void()> onWorker, std::function<void()> onCancel)
{
    const PdfRequestId id = takeId();
    postWithId(id, priority, std::move(onWorker), std::move(onCancel));
    return id;
}

void PdfWorker::postWithId(PdfRequestId id, PdfWorkPriority priority,
    std::function<void()> onWorker, std::function<void()> onCancel)
{
    {
        std::lock_guard lock(d->mutex);
        const auto key = std::make_pair(int(priority), id);
        d->queue.emplace(key, Job {id, std::move(onWorker), std::move(onCancel)});
        d->index.emplace(id, key);
    }
    d->wake.notify_one();
}

void PdfWorker::runDetached(PdfWorkPriority priority, std::function<void()> job)
{
    post(priority, std::move(job), {});
}

void PdfWorker::runTeardown(std::function<void()> teardown)
{
    {
        std::lock_guard lock(s_runningMutex);
        if (s_running && QThread::currentThread() != s_running->d->thread.get()) {
            s_running->post(PdfWorkPriority::background, std::move(teardown), {});
            return;
        }
    }
    if (s_engineStuck) {
        // Freeing an engine would wait for the stuck one; the process ends with it instead.
        LeftBehind& left = leftBehind();
        const std::lock_guard lock(left.mutex);
        left.work.push_back(std::move(teardown));
        return;
    }
    teardown();
}

void PdfWorker::cancel(PdfRequestId id)
{
    std::function<void()> onCancel;
    {
        std::lock_guard lock(d->mutex);
        if (d->running == id) {
            d->cancelledRunning.insert(id);
            return;
        }
        const auto it = d->index.find(id);
        if (it == d->index.end())
            return;
        auto job = d->queue.find(it->second);
        onCancel = std::move(job->second.onCancel);
        d->queue.erase(job);
        d->index.erase(it);
    }
    if (onCancel)
        onCancel();
}

quint64 PdfWorker::engineRenderCount() const
{
    return s_engineRenders;
}

void PdfWorker::setStartObserver(std::function<void(PdfWorkPriority)> observer)
{
    std::lock_guard lock(d->mutex);
    d->startObserver = std::move(observer);
}

bool PdfWorker::hasWorkBefore(PdfWorkPriority priority) const
{
    std::lock_guard lock(d->mutex);
    return !d->queue.empty() && d->queue.begin()->first.first < int(priority);
}

int PdfWorker::pendingCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->queue.size()) + (d->running ? 1 : 0);
}

PdfRequestId PdfWorker::render(
    PdfRenderRequest request, QObject* context, std::function<void(PdfRequestId, QImage)> done)
{
    ++m_renderRequests;
    QPointer<QObject> target(context);
    Private* p = d.get();
    const PdfWorkPriority priority = request.priority;
    const PdfRequestId id = takeId();
    postWithId(id, priority,
        [request = std::move(request), target, done = std::move(done), id, p,
            self = this]() mutable {
            QImage image = renderOnWorker(request);
            // Delivered through the worker object (GUI thread), where the requester's
            // liveness can be checked safely.
            QMetaObject::invokeMethod(
                self,
                [done = std::move(done), target, id, image = std::move(image), p]() {
                    if (p->takeCancelled(id) || !target)
                        return;
                    done(id, image);
                },
                Qt::QueuedConnection);
        },
        {});
    return id;
}

QCoro::Task<QImage> PdfWorker::renderImage(PdfRenderRequest request)
{
    // Arguments are made before the co_await: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    auto job = run<QImage>(request.priority, [request]() { return renderOnWorker(request); });
    try {
        QImage image = co_await std::move(job);
        co_return image;
    } catch (const std::exception&) {
        co_return QImage();
    }
}

} // namespace veloran
