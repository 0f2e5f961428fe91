#include "pdfview/pdf_text_helper_pool.h"

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_frames.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace veloran {

namespace {
// Requests a helper holds at once: enough that it never idles for the round trip, which
// lasts as long as the GUI thread's longest turn (a window composed through OpenGL takes a
// frame to draw: with two requests each, four helpers read ~100 pages a second instead of
// thousands). Pages a superseded run asked for are still kept for the next query.
constexpr int owedPerHelper = 16;
// How often the reading helpers' memory is measured (a few small reads of /proc).
constexpr qint64 weighEveryMs = 100;

} // namespace

struct PdfTextHelperPool::Helper
{
    std::unique_ptr<QProcess> process;
    pdftext::FrameReader reader {pdftext::maxReplyFrame};
    QList<int> owed; // page indexes asked for, in the order asked
    QTimer silence;
    qint64 pid = 0;
    bool started = false;
    bool ready = false;
    int answered = 0; // pages answered
    bool retiring = false; // takes no more pages, and stops once it owes none
    bool replaced = false; // a fresh helper takes its place when it stops
    bool dead = false;
};

qint64 PdfTextHelperPool::privateResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    // A few dozen short lines.
    for (const QByteArray& line : status.read(16 * 1024).split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

PdfTextHelperOptions PdfTextHelperOptions::standard()
{
    PdfTextHelperOptions options;
    options.program = QCoreApplication::applicationDirPath() + QStringLiteral("/veloran-pdf-text");
    options.count = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    return options;
}

int PdfTextHelperOptions::helpersFor(int pagesToRead, qint64 documentBytes) const
{
    if (program.isEmpty() || count <= 0 || pagesToRead <= 0)
        return 0;
    const qint64 byPages = pagesToRead / std::max(1, pagesPerHelper);
    const qint64 byMemory = documentCopiesLimitBytes / std::max<qint64>(1, documentBytes);
    return int(std::clamp<qint64>(std::min({qint64(count), byPages, byMemory}), 0, count));
}

PdfTextHelperPool::PdfTextHelperPool(std::shared_ptr<PdfDocument> document,
    PdfTextHelperOptions options, NextPage nextPage, QObject* parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_options(std::move(options))
    , m_nextPage(std::move(nextPage))
{
    const qint64 documentBytes = m_document ? std::max<qint64>(1, m_document->fileSize()) : 1;
    const qint64 copies = m_options.documentCopiesLimitBytes / documentBytes;
    const int count = int(std::min<qint64>(m_options.count, copies));
    for (int i = 0; i < count; ++i)
        m_helpers.push_back(std::make_unique<Helper>());
    if (count == 0)
        return;
    // The helpers map the document's own memory file, once it has been read (the GUI thread
    // does not wait for it).
    if (!m_document || m_document->hasBytes()) {
        startHelpers();
        return;
    }
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        startHelpers();
    });
    watcher->setFuture(m_document->bytesLoaded());
}

PdfTextHelperPool::~PdfTextHelperPool()
{
    for (const auto& helper : m_helpers)
        stop(*helper);
}

void PdfTextHelperPool::startHelpers()
{
    m_sharedDocument = m_document ? m_document->bytesDescriptor() : -1;
    m_sharedDocumentSize = m_document ? m_document->bytes().size() : 0;
    m_clock.start();
    startNext();
}

void PdfTextHelperPool::startNext()
{
    // On a later turn of the event loop: each start costs the caller a fork, and the first match
    // of a run is on its way meanwhile.
    for (const auto& helper : m_helpers) {
        if (helper->started || helper->dead)
            continue;
        helper->started = true;
        QTimer::singleShot(0, this, [this, h = helper.get()] {
            if (!h->dead)
                startHelper(*h);
        });
        return;
    }
}

void PdfTextHelperPool::stopAndReplace(Helper& helper)
{
    stop(helper);
    if (helper.replaced) {
        m_helpers.push_back(std::make_unique<Helper>());
        startNext();
    }
    emit helpersChanged();
}

void PdfTextHelperPool::weigh()
{
    m_lastWeighed = m_clock.elapsed();
    qint64 total = 0;
    int running = 0;
    bool starting = false;
    bool retired = false;
    std::vector<Helper*> reading; // in the order they started
    for (const auto& helper : m_helpers) {
        if (!helper->started) {
            continue;
        } else if (helper->dead) {
            retired = retired || (helper->retiring && !helper->replaced);
            continue;
        }
        ++running;
        starting = starting || !helper->ready;
        const qint64 cost = privateResidentBytes(helper->pid);
        total += cost;
        m_costliest = std::max(m_costliest, cost);
        if (helper->ready && !helper->retiring)
            reading.push_back(helper.get());
        retired = retired || helper->retiring;
    }
    // Over the budget with one helper left: its engine's caches (the fonts of every page it
    // read) are what grew, and a fresh helper starts without them, so it is replaced once it
    // has answered what it owes. One that has read little has not grown by reading.
    if (total > m_options.memoryBudgetBytes && reading.size() == 1 && running == 1
        && reading.front()->answered >= owedPerHelper) {
        Helper* only = reading.front();
        only->retiring = true;
        only->replaced = true;
        if (only->owed.isEmpty())
            stopAndReplace(*only);
        return;
    }
    // Over the budget: the newest stops taking pages (at least one reads on).
    if (total > m_options.memoryBudgetBytes && reading.size() > 1) {
        Helper* newest = reading.back();
        newest->retiring = true;
        if (newest->owed.isEmpty())
            stopAndReplace(*newest);
        return;
    }
    // One more fits when the costliest helper seen so far fits beside the running ones; one
    // always runs.
    if (running == 0
        || (!starting && !retired && total + m_costliest <= m_options.memoryBudgetBytes))
        startNext();
}

void PdfTextHelperPool::stop(Helper& helper)
{
    helper.dead = true;
    helper.silence.stop();
    if (!helper.process)
        return;
    QObject::disconnect(helper.process.get(), nullptr, nullptr, nullptr);
    if (helper.process->state() != QProcess::NotRunning) {
        helper.process->kill();
        // Reaped here: no helper outlives its pool, not even as a zombie.
        helper.process->waitForFinished(5000);
    }
}

void PdfTextHelperPool::startHelper(Helper& helper)
{
    Helper* h = &helper;
    helper.process = std::make_unique<QProcess>();
    QProcess* process = helper.process.get();
    // The helper's warnings belong in our own error output; its standard output is frames only.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProgram(m_options.program);
    process->setArguments(m_options.arguments);
    if (const int shared = m_sharedDocument; shared >= 0)
        process->setChildProcessModifier([shared] { ::fcntl(shared, F_SETFD, 0); });
    helper.silence.setSingleShot(true);
    helper.silence.setInterval(m_options.silenceLimit);
    connect(&helper.silence, &QTimer::timeout, this,
        [this, h] { fail(*h, QStringLiteral("it did not answer in time")); });
    connect(process, &QProcess::started, this, [this, h, process] {
        if (m_sharedDocument >= 0) {
            process->write(pdftext::sharedDocumentFrame(m_sharedDocument, m_sharedDocumentSize));
            return;
        }
        const QByteArray bytes = m_document ? m_document->bytes() : QByteArray();
        if (bytes.isEmpty() || bytes.size() > qsizetype(pdftext::maxRequestFrame) - 5) {
            fail(*h, QStringLiteral("the document cannot be handed over"));
            return;
        }
        process->write(pdftext::documentFrameHeader(bytes.size()));
        process->write(bytes);
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, h] { onReadable(*h); });
    connect(process, &QProcess::errorOccurred, this, [this, h, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            fail(*h, QStringLiteral("it could not start: ") + process->errorString());
    });
    connect(process, &QProcess::finished, this, [this, h](int code, QProcess::ExitStatus status) {
        fail(*h,
            status == QProcess::CrashExit ? QStringLiteral("it crashed")
                                          : QStringLiteral("it exited with code %1").arg(code));
    });
    helper.silence.start();
    process->start();
    helper.pid = process->processId();
    m_mostAtOnce = std::max(m_mostAtOnce, int(processIds().size()));
}

void PdfTextHelperPool::onReadable(Helper& helper)
{
    if (helper.dead)
        return;
    helper.reader.append(helper.process->readAllStandardOutput());
    const QPointer<PdfTextHelperPool> self(this);
    while (std::optional<QByteArray> payload = helper.reader.next()) {
        const std::optional<pdftext::Frame> frame = pdftext::parseFrame(*payload);
        if (!frame) {
            fail(helper, QStringLiteral("it sent a malformed frame"));
            return;
        }
        if (!helper.ready) {
            if (frame->kind == pdftext::FrameKind::openFailed) {
                fail(helper, QStringLiteral("it could not open the document"));
                return;
            }
            if (frame->kind != pdftext::FrameKind::opened || !m_document
                || frame->number != m_document->pageCount()) {
                fail(helper, QStringLiteral("it answered the document out of turn"));
                return;
            }
            helper.ready = true;
            helper.silence.stop();
            give(helper);
            emit helpersChanged();
            if (!self || helper.dead)
                return;
            weigh();
            if (helper.dead)
                return;
            continue;
        }
        const bool isText = frame->kind == pdftext::FrameKind::text;
        if ((!isText && frame->kind != pdftext::FrameKind::pageFailed) || helper.owed.isEmpty()
            || frame->number != helper.owed.first()) {
            fail(helper, QStringLiteral("it answered a page out of turn"));
            return;
        }
        helper.owed.removeFirst();
        ++helper.answered;
        give(helper);
        if (helper.owed.isEmpty())
            helper.silence.stop();
        else
            helper.silence.start();
        if (isText)
            emit pageTextRead(frame->number, frame->text);
        else
            emit pageFailed(frame->number);
        if (!self || helper.dead)
            return;
        if (helper.retiring && helper.owed.isEmpty()) {
            stopAndReplace(helper);
            return;
        }
        if (helper.owed.isEmpty() || m_clock.elapsed() - m_lastWeighed >= weighEveryMs) {
            weigh();
            if (!self || helper.dead)
                return;
        }
    }
    if (helper.reader.isBroken())
        fail(helper, QStringLiteral("it sent an oversized frame"));
}

void PdfTextHelperPool::give(Helper& helper)
{
    while (helper.ready && !helper.dead && !helper.retiring && helper.owed.size() < owedPerHelper) {
        const std::optional<int> page = m_nextPage ? m_nextPage() : std::nullopt;
        if (!page)
            return;
        helper.owed.append(*page);
        helper.process->write(pdftext::pageFrame(*page));
        if (!helper.silence.isActive())
            helper.silence.start();
    }
}

void PdfTextHelperPool::wake()
{
    for (const auto& helper : m_helpers)
        give(*helper);
}

void PdfTextHelperPool::fail(Helper& helper, const QString& reason)
{
    if (helper.dead)
        return;
    const qint64 pid = helper.pid;
    stop(helper);
    if (!m_failureLogged) {
        m_failureLogged = true;
        qWarning().noquote() << QStringLiteral(
            "PDF text helper %1 dropped (%2): its pages are read by the other helpers or in "
            "the application")
                                    .arg(pid ? QString::number(pid) : m_options.program, reason);
    }
    const QList<int> owed = std::exchange(helper.owed, {});
    const QPointer<PdfTextHelperPool> self(this);
    if (!owed.isEmpty())
        emit pagesReturned(owed);
    if (!self)
        return;
    emit helpersChanged();
    // The next helper takes its place, as the budget allows.
    if (self)
        weigh();
}

bool PdfTextHelperPool::hasReadyHelper() const
{
    return std::any_of(m_helpers.begin(), m_helpers.end(),
        [](const auto& helper) { return helper->ready && !helper->dead; });
}

bool PdfTextHelperPool::isUsable() const
{
    return std::any_of(
        m_helpers.begin(), m_helpers.end(), [](const auto& helper) { return !helper->dead; });
}

QList<qint64> PdfTextHelperPool::processIds() const
{
    QList<qint64> ids;
    for (const auto& helper : m_helpers) {
        if (!helper->dead && helper->pid)
            ids.append(helper->pid);
    }
    return ids;
}

} // namespace veloran
