#pragma once

#include "pdfview/pdfview_export.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace Poppler {
class Document;
}

namespace veloran {

// A page's text as search sees it, with where each character is drawn.
//
// Words are joined by a space, lines by "\r\n"; a line that ends in a hyphen before a word
// going on on the next line keeps the hyphen as U+FFFE and no line break, so a hyphenated word
// reads as one. Ligatures (U+FB00–U+FB06) are spelled out, each letter taking its share of
// the glyph's box.
struct VELORAN_PDFVIEW_EXPORT PdfPageText
{
    QString text;
    // Only when asked for: one box per UTF-16 unit of `text` (a null box for the separators
    // the reader adds), in page space (points, origin top-left, y down), and the line each
    // unit belongs to.
    QList<QRectF> boxes;
    QList<int> lines;

    // The boxes of text [start, end): one per line it spans.
    QList<QRectF> boundsOf(int start, int end) const;
};

// Reads page text with a second PDF library, poppler, which (unlike the viewing engine) can
// read one document on several threads at once: every thread that reads takes a poppler
// document of its own from a small pool, made from the bytes the viewer's document holds.
// Thread-safe.
class VELORAN_PDFVIEW_EXPORT PdfTextReader
{
public:
    explicit PdfTextReader(QByteArray fileBytes);
    ~PdfTextReader();
    PdfTextReader(const PdfTextReader&) = delete;
    PdfTextReader& operator=(const PdfTextReader&) = delete;

    // The text of a page (index from 0), with its boxes when `withBoxes`. Throws
    // std::runtime_error when the page cannot be read.
    PdfPageText read(int pageIndex, bool withBoxes) const;

private:
    std::unique_ptr<Poppler::Document> borrow() const;
    void giveBack(std::unique_ptr<Poppler::Document> document) const;

    QByteArray m_bytes;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<Poppler::Document>> m_idle;
};

// The threads that read page text, apart from the PDF worker so that text never waits behind
// renders nor renders behind text. Jobs with a higher priority are taken first.
class VELORAN_PDFVIEW_EXPORT PdfTextThreads : public QObject
{
    Q_OBJECT
public:
    // The threads; made on first use, owned by the application object.
    static PdfTextThreads& instance();
    ~PdfTextThreads() override;

    void start(std::function<void()> job, int priority = 0);
    // Runs `then` on the GUI thread (through this object, which outlives every job).
    void deliver(std::function<void()> then);
    // Runs `job` on one of the threads and completes with its value on the GUI thread. An
    // exception thrown by the job is rethrown to the awaiter.
    template<class T> QCoro::Task<T> run(int priority, std::function<T()> job);
    int threadCount() const { return m_pool.maxThreadCount(); }

private:
    PdfTextThreads();
    template<class T> struct RunAwaiter;
    QThreadPool m_pool;
};

template<class T> struct PdfTextThreads::RunAwaiter
{
    PdfTextThreads* threads;
    int priority;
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
        threads->start(
            [s = state, work = std::move(job), threads = threads, handle]() {
                try {
                    s->value.emplace(work());
                } catch (...) {
                    s->error = std::current_exception();
                }
                threads->deliver([handle]() { handle.resume(); });
            },
            priority);
    }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }
};

template<class T> QCoro::Task<T> PdfTextThreads::run(int priority, std::function<T()> job)
{
    // The awaiter is a named local: GCC 12 mishandles temporaries inside co_await.
    RunAwaiter<T> awaiter {this, priority, std::move(job)};
    T value = co_await awaiter;
    co_return value;
}

} // namespace veloran
