#include "app/reader/pdf_search_pattern.h"
#include "pdf_test_support.h"
#include "pdfview/pdf_text_helper_pool.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <sys/resource.h>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

// Collects the helper pool's log lines while it lives.
class HelperLogCapture
{
public:
    HelperLogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.startsWith(QLatin1String("PDF text helper")))
                    s_lines.append(message);
                else if (s_previous)
                    s_previous(type, context, message);
            });
        s_previous = m_previous;
    }
    ~HelperLogCapture() { qInstallMessageHandler(m_previous); }
    HelperLogCapture(const HelperLogCapture&) = delete;
    HelperLogCapture& operator=(const HelperLogCapture&) = delete;

    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A process id that no longer names a process, not even an unreaped one.
bool isGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// Every page's text as the viewer's own engine reads it.
QList<QString> textsInProcess(const PdfDocumentRef& document)
{
    return awaitTask(PdfWorker::instance().run<QList<QString>>(PdfWorkPriority::text,
                         [document] {
                             QList<QString> texts;
                             for (int page = 0; page < document->pageCount(); ++page)
                                 texts.append(document->engineDocument()->getAllText(page).text());
                             return texts;
                         }),
        longWaitLimitMs);
}

// The application's helpers, started however short the document; with `only`, every page
// waits for them (the worker reads only when they fail).
PdfTextHelperOptions helpers(int count = 2, bool only = true)
{
    PdfTextHelperOptions options = PdfTextHelperOptions::standard();
    options.count = count;
    options.pagesPerHelper = 1;
    options.workerReadsFirst = !only;
    return options;
}

TEST(PdfTextHelperPoolTest, HelpersReadEveryPageAsTheViewersEngineDoes)
{
    QTemporaryDir dir;
    const QString paths[] = {fixturePdfPath(), writeFile(dir, "long.pdf", fx::buildLargePdf(40)),
        writeFile(dir, "unusual.pdf", fx::buildUnusualPagesPdf())};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const PdfDocumentRef document = openPdf(path);
        ASSERT_TRUE(document);
        int next = 0;
        const int count = document->pageCount();
        QMap<int, QString> texts;
        QList<int> failed;
        PdfTextHelperPool pool(document, helpers(3), [&]() -> std::optional<int> {
            return next < count ? std::optional<int>(next++) : std::nullopt;
        });
        QObject::connect(&pool, &PdfTextHelperPool::pageTextRead,
            [&](int page, const QString& text) { texts.insert(page, text); });
        QObject::connect(
            &pool, &PdfTextHelperPool::pageFailed, [&](int page) { failed.append(page); });
        pool.wake();
        ASSERT_TRUE(waitFor([&] { return pool.processIds().size() == 3; }, waitLimitMs));
        ASSERT_TRUE(
            waitFor([&] { return texts.size() + failed.size() == count; }, longWaitLimitMs));
        EXPECT_TRUE(failed.isEmpty());
        EXPECT_TRUE(pool.hasReadyHelper());
        EXPECT_EQ(texts.values(), textsInProcess(document));
    }
}

// The memory files a process maps, each named by its inode.
QSet<QString> mappedMemoryFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QSet<QString> inodes;
    if (!maps.open(QIODevice::ReadOnly))
        return inodes;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[5].startsWith("/memfd:"))
            inodes.insert(QString::fromLatin1(fields[4]));
    }
    return inodes;
}

TEST(PdfTextHelperPoolTest, TheApplicationAndItsHelpersShareOneCopyOfTheDocument)
{
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(40)));
    ASSERT_TRUE(document);
    int next = 0;
    int read = 0;
    PdfTextHelperPool pool(document, helpers(3), [&]() -> std::optional<int> {
        return next < document->pageCount() ? std::optional<int>(next++) : std::nullopt;
    });
    QObject::connect(&pool, &PdfTextHelperPool::pageTextRead, [&] { ++read; });
    pool.wake();
    ASSERT_TRUE(waitFor([&] { return pool.processIds().size() == 3; }, waitLimitMs));
    // Every helper maps the same one memory file (not a copy of its own), the one that holds
    // the application's own bytes of the document.
    QSet<QString> all;
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<qint64> pids = pool.processIds();
            all.clear();
            for (const qint64 pid : pids) {
                const QSet<QString> mapped = mappedMemoryFiles(pid);
                if (mapped.size() != 1)
                    return false;
                all.unite(mapped);
            }
            return pids.size() == 3 && all.size() == 1;
        },
        waitLimitMs));
    EXPECT_EQ(document->bytes().size(), document->fileSize());
    EXPECT_TRUE(mappedMemoryFiles(QCoreApplication::applicationPid()).contains(*all.begin()));
    ASSERT_TRUE(waitFor([&] { return read == document->pageCount(); }, longWaitLimitMs));
}

TEST(PdfTextHelperPoolTest, HelpersRunAtTheApplicationsPriority)
{
    // Below it, a search waits for everything else a busy machine runs.
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(40)));
    ASSERT_TRUE(document);
    int next = 0;
    PdfTextHelperPool pool(document, helpers(2), [&]() -> std::optional<int> {
        return next < document->pageCount() ? std::optional<int>(next++) : std::nullopt;
    });
    ASSERT_TRUE(waitFor(
        [&] { return pool.hasReadyHelper() && pool.processIds().size() == 2; }, waitLimitMs));
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    for (const qint64 pid : pool.processIds()) {
        errno = 0;
        EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(pid)), own) << pid;
        EXPECT_EQ(errno, 0);
    }
}

TEST(PdfTextHelperPoolTest, AReadyHelperIsGivenPagesToReadThroughTheApplicationsBusyTurns)
{
    // Between two turns of the GUI thread (a frame of a window composed through OpenGL) a
    // helper reads many pages; with only a page or two in hand it would wait for each turn.
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(40)));
    ASSERT_TRUE(document);
    int handedOut = 0;
    std::optional<int> inHandWhenReady;
    PdfTextHelperPool pool(document, helpers(1), [&]() -> std::optional<int> {
        return handedOut < document->pageCount() ? std::optional<int>(handedOut++) : std::nullopt;
    });
    QObject::connect(&pool, &PdfTextHelperPool::helpersChanged, [&] {
        if (pool.hasReadyHelper() && !inHandWhenReady)
            inHandWhenReady = handedOut;
    });
    ASSERT_TRUE(waitFor([&] { return inHandWhenReady.has_value(); }, waitLimitMs));
    EXPECT_GE(*inHandWhenReady, 8);
}

TEST(PdfTextHelperPoolTest, ALargeDocumentGetsFewerHelpersAndOneTooLargeNone)
{
    // Every helper holds a copy of the document: their copies together stay within a limit.
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(40)));
    ASSERT_TRUE(document);
    const qint64 size = document->fileSize();
    const struct
    {
        qint64 limit;
        int helpers;
    } cases[] = {{size * 5 / 2, 2}, {size * 8, 4}, {size / 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        PdfTextHelperOptions options = helpers(4);
        options.documentCopiesLimitBytes = c.limit;
        int next = 0;
        int read = 0;
        PdfTextHelperPool pool(document, options, [&]() -> std::optional<int> {
            return next < document->pageCount() ? std::optional<int>(next++) : std::nullopt;
        });
        QObject::connect(&pool, &PdfTextHelperPool::pageTextRead, [&] { ++read; });
        if (c.helpers == 0) {
            EXPECT_FALSE(pool.isUsable()) << "its pages are read in the application";
            continue;
        }
        // They start one after the other.
        ASSERT_TRUE(waitFor([&] { return pool.processIds().size() == c.helpers; }, waitLimitMs));
        EXPECT_TRUE(waitFor([&] { return read == document->pageCount(); }, waitLimitMs));
        EXPECT_EQ(pool.mostAtOnce(), c.helpers);
    }
}

TEST(PdfTextHelperPoolTest, HelpersStartAsTheirMeasuredMemoryFitsTheBudget)
{
    // What a helper costs is measured as it reads: a budget below two helpers' cost runs one
    // at a time, however many were asked for (one that outgrows it is replaced by a fresh one
    // after its pages); a roomy one runs them all. Either way every page is read.
    QTemporaryDir dir;
    const PdfDocumentRef document = openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(60)));
    ASSERT_TRUE(document);
    const struct
    {
        qint64 budget;
        int helpers;
    } cases[] = {{1, 1}, {qint64(4) << 30, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        PdfTextHelperOptions options = helpers(3);
        options.memoryBudgetBytes = c.budget;
        int next = 0;
        QSet<int> read;
        PdfTextHelperPool pool(document, options, [&]() -> std::optional<int> {
            return next < document->pageCount() ? std::optional<int>(next++) : std::nullopt;
        });
        qint64 measured = 0;
        QObject::connect(&pool, &PdfTextHelperPool::pageTextRead, [&](int page) {
            read.insert(page);
            for (const qint64 pid : pool.processIds())
                measured = std::max(measured, PdfTextHelperPool::privateResidentBytes(pid));
        });
        pool.wake();
        ASSERT_TRUE(waitFor([&] { return read.size() == document->pageCount(); }, waitLimitMs));
        // A helper is measured on opening: by then a second could have started.
        ASSERT_TRUE(waitFor(
            [&] { return pool.processIds().size() == c.helpers || c.helpers == 1; }, waitLimitMs));
        EXPECT_EQ(pool.mostAtOnce(), c.helpers);
        EXPECT_GT(measured, 0);
    }
}

struct SearchOutcome
{
    QList<PdfTextMatch> matches;
    int searchedPages = 0;
    bool helpersRan = false;
};

// A whole run of `query` as the document searcher asks for it, from `startPage`.
SearchOutcome searchAll(PdfViewerController& controller, const PdfTextHelperOptions& options,
    const QString& query, int startPage)
{
    PdfTextSearch search(&controller, 81, options);
    SearchOutcome outcome;
    QObject::connect(&search, &PdfTextSearch::changed, &search,
        [&] { outcome.helpersRan = outcome.helpersRan || !search.helperProcessIds().isEmpty(); });
    search.startTextSearch(pdfSearchPattern(query), false, startPage);
    EXPECT_TRUE(waitFor([&] { return !search.isSearching(); }, longWaitLimitMs));
    outcome.matches = search.matches();
    outcome.searchedPages = search.searchedPageCount();
    return outcome;
}

TEST(PdfTextSearchHelpersTest, MatchesAreTheSameWhereverThePagesAreRead)
{
    QTemporaryDir dir;
    struct Document
    {
        QString path;
        QStringList queries;
        int startPage;
    };
    const Document documents[] = {
        // Ligatures, hyphens of every kind, a line-end hyphen, a character outside the BMP.
        {fixturePdfPath(),
            {"office", "workflow", "e-mail", QString::fromUtf8("straße"), "hyphenation",
                QString::fromUcs4(U"\U0001D400") + "lpha", "the"},
            3},
        {writeFile(dir, "long.pdf", fx::buildLargePdf(120)), {"the", "reader"}, 50},
    };
    struct Path
    {
        const char* name;
        PdfTextHelperOptions options;
        bool helpersRun;
        int logLines;
    };
    PdfTextHelperOptions missing = helpers();
    missing.program = dir.filePath("no-such-helper");
    PdfTextHelperOptions echoing = helpers(); // answers with what it was sent
    echoing.program = "/bin/cat";
    PdfTextHelperOptions silent = helpers();
    silent.program = "/bin/sleep";
    silent.arguments = {"600"};
    silent.silenceLimit = std::chrono::milliseconds(500);
    PdfTextHelperOptions quitting = helpers();
    quitting.program = "/bin/false";
    const Path paths[] = {
        {"helpers", helpers(), true, 0},
        {"worker first, then helpers", helpers(2, false), false, 0},
        {"missing helper", missing, false, 1},
        {"helper sends garbage", echoing, false, 1},
        {"silent helper", silent, false, 1},
        {"helper exits at once", quitting, false, 1},
    };
    for (const Document& document : documents) {
        PdfViewerController controller;
        controller.setDocument(openPdf(document.path));
        for (const QString& query : document.queries) {
            SCOPED_TRACE((document.path + " " + query).toStdString());
            const SearchOutcome expected
                = searchAll(controller, PdfTextHelperOptions::none(), query, document.startPage);
            ASSERT_EQ(expected.searchedPages, controller.document()->pageCount());
            ASSERT_FALSE(expected.matches.isEmpty());
            for (const Path& path : paths) {
                SCOPED_TRACE(path.name);
                HelperLogCapture log;
                const SearchOutcome outcome
                    = searchAll(controller, path.options, query, document.startPage);
                EXPECT_EQ(outcome.matches, expected.matches);
                EXPECT_EQ(outcome.searchedPages, expected.searchedPages);
                if (path.helpersRun) {
                    EXPECT_TRUE(outcome.helpersRan);
                }
                EXPECT_EQ(log.lines().size(), path.logLines)
                    << log.lines().join('\n').toStdString();
            }
        }
    }
}

TEST(PdfTextSearchHelpersTest, HelpersStartByThePagesLeftToRead)
{
    // As the application searches: a short document is read in the application before a helper
    // would have started; a longer one gets a helper for every few dozen pages, up to the limit.
    // The memory budget is another rule (its own test): here it never holds a helper back,
    // whatever a helper weighs (under the sanitizers several times as much).
    PdfTextHelperOptions options = PdfTextHelperOptions::standard();
    options.memoryBudgetBytes = std::numeric_limits<qint64>::max() / 4;
    const int most = options.count;
    const struct
    {
        int pages;
        int helpers;
    } cases[] = {{30, 0}, {100, std::min(most, 2)}, {400, most}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        QTemporaryDir dir;
        PdfViewerController controller;
        controller.setDocument(openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(c.pages))));
        ASSERT_TRUE(controller.document());
        PdfTextSearch search(&controller, 81, options);
        qsizetype started = 0;
        QObject::connect(&search, &PdfTextSearch::changed, &search,
            [&] { started = std::max(started, search.helperProcessIds().size()); });
        search.startTextSearch(pdfSearchPattern("the"), false, 1);
        ASSERT_TRUE(waitFor([&] { return !search.isSearching(); }, longWaitLimitMs));
        EXPECT_EQ(search.matches().size(), fx::largePdfTheCount(c.pages));
        if (c.helpers > 0) {
            // Once started they stay for the document's next search.
            EXPECT_TRUE(waitFor(
                [&] { return search.helperProcessIds().size() == c.helpers; }, waitLimitMs));
        }
        EXPECT_EQ(std::max(started, search.helperProcessIds().size()), c.helpers);
    }
}

class PdfTextSearchHelpersLongTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.setDocument(
            openPdf(writeFile(dir, "long.pdf", fx::buildLargePdf(benchPageCount))));
        ASSERT_TRUE(controller.document());
    }
    static constexpr int benchPageCount = 400;
    QTemporaryDir dir;
    PdfViewerController controller;
};

TEST_F(PdfTextSearchHelpersLongTest, AHelperKilledMidRunLeavesEveryMatchAndOneLogLine)
{
    HelperLogCapture log;
    PdfTextSearch search(&controller, 81, helpers(3));
    search.startTextSearch(pdfSearchPattern("the"), false, 1);
    ASSERT_TRUE(waitFor([&] { return search.findChild<PdfTextHelperPool*>(); }, waitLimitMs));
    QPointer<PdfTextHelperPool> pool = search.findChild<PdfTextHelperPool*>();
    // Killed while it reads: at its first page the others still owe pages and most are left.
    qint64 killed = 0;
    QObject::connect(pool, &PdfTextHelperPool::pageTextRead, pool, [&] {
        if (killed || pool->processIds().isEmpty())
            return;
        killed = pool->processIds().first();
        ::kill(pid_t(killed), SIGKILL);
    });
    ASSERT_TRUE(waitFor([&] { return !search.isSearching(); }, longWaitLimitMs));
    ASSERT_NE(killed, 0) << "no helper read a page";
    EXPECT_EQ(search.matches().size(), fx::largePdfTheCount(benchPageCount));
    EXPECT_EQ(search.searchedPageCount(), benchPageCount);
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(isGone(killed));
    EXPECT_FALSE(search.helperProcessIds().contains(killed));
    QList<int> pages;
    for (const PdfTextMatch& m : search.matches())
        pages.append(m.pageNumber);
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end())) << "document order";
}

TEST_F(PdfTextSearchHelpersLongTest, HelpersEndWithTheDocumentAndWithDispose)
{
    PdfTextSearch search(&controller, 81, helpers(3));
    search.startTextSearch(pdfSearchPattern("the"), false, 1);
    ASSERT_TRUE(waitFor([&] { return search.helperProcessIds().size() == 3; }, waitLimitMs));
    QList<qint64> pids = search.helperProcessIds();

    // Another document: the helpers of the old one go at once; the search goes on with new ones.
    QTemporaryDir other;
    controller.setDocument(openPdf(writeFile(other, "other.pdf", fx::buildLargePdf(300))));
    for (const qint64 pid : pids)
        EXPECT_TRUE(isGone(pid)) << pid;
    ASSERT_TRUE(search.isSearching());
    ASSERT_TRUE(waitFor([&] { return search.helperProcessIds().size() == 3; }, waitLimitMs));
    pids = search.helperProcessIds();

    // Mid-run, disposed: nothing is left running, not even unreaped.
    ASSERT_TRUE(search.isSearching());
    search.dispose();
    EXPECT_TRUE(search.helperProcessIds().isEmpty());
    for (const qint64 pid : pids)
        EXPECT_TRUE(isGone(pid)) << pid;
}

} // namespace
} // namespace veloran
