// A document's session without widgets: the run's holder and controller over real files.

#include "app/common/error_reporter.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_document_session.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/wait.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using State = PdfDocumentSession::State;

// VELORAN_TEST_FIXTURES has to expand to a string literal, because it is joined to the suffix at
// compile time inside QStringLiteral.
QString fixturePath()
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");
}

// Collects what reaches the error reporter while it lives.
class ReportCapture
{
public:
    // The lambda captures this, so the object has to stay where it was built. lines is declared
    // before m_previous and therefore exists by the time the initializer installs the reporter.
    ReportCapture()
        : m_previous(
            setErrorReporter([this](const QString& e, const QString&) { lines.append(e); }))
    { }
    // Puts the previous reporter back while lines is still alive, so no report can reach a
    // destroyed list.
    ~ReportCapture() { setErrorReporter(m_previous); }
    QStringList lines;

private:
    ErrorReporter m_previous;
};

// A page log that drops its text and hands back a finished task, so logging adds no wait to a
// session.
PdfPageLogFunction silentLog()
{
    return [](QString, QString) { return readyTask(); };
}

// Waits for exactly this state. A session that ends in failed does not satisfy a wait for shown,
// so the result has to be asserted.
bool waitForState(const PdfDocumentSession& session, State state)
{
    return test::waitFor([&] { return session.state() == state; }, 20000);
}

TEST(PdfDocumentSession, NeedsNoWidget)
{
    // Declared before the session, which receives its address: locals are destroyed in reverse, so
    // the holder outlives the session.
    SharedPdfViewerControllerHolder holder;
    PdfDocumentSession session(fixturePath(), PdfDocumentConfig::handbook(), &holder, silentLog());
    session.start();
    ASSERT_TRUE(waitForState(session, State::shown));
    EXPECT_TRUE(QGuiApplication::topLevelWindows().isEmpty());
}

TEST(PdfDocumentSession, PublishesTheDocumentThenSearcherAndOutlineOnceReadyAndWithdrawsThem)
{
    SharedPdfViewerControllerHolder holder;
    PdfViewerController& controller = *holder.controller();
    PdfDocumentSession session(fixturePath(), PdfDocumentConfig::handbook(), &holder, silentLog());
    // Both spies attach before start() so that no early signal is missed.
    QSignalSpy states(&session, &PdfDocumentSession::stateChanged);
    QSignalSpy progress(&session, &PdfDocumentSession::loadProgress);
    session.start();
    // start() returns with the load still running, so shown has to be waited for.
    EXPECT_EQ(session.state(), State::loading);
    ASSERT_TRUE(waitForState(session, State::shown));
    ASSERT_EQ(states.size(), 1) << "loading is where it starts";
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(holder.documentRef().value(), controller.document());
    EXPECT_FALSE(holder.textSearcher()) << "not laid out in a view yet";
    EXPECT_FALSE(holder.outline().value().has_value());

    // The view's size makes the viewer ready: the searcher and the outline follow, once.
    QSignalSpy searchers(&holder.textSearcherListenable(), &ValueNotifierBase::changed);
    // The size alone makes the controller ready and publishes the searcher within the call. Only
    // the outline arrives later and needs a wait.
    controller.setViewSize({429, 300});
    ASSERT_TRUE(controller.isReady());
    ASSERT_TRUE(holder.textSearcher());
    EXPECT_TRUE(test::waitFor([&] { return holder.outline().value().has_value(); }, 20000));
    EXPECT_EQ(holder.outline().value()->first().title, "Chapter 1");
    const PdfTextSearcherRef searcher = holder.textSearcher();
    // An empty size followed by a real one makes the viewer ready a second time, which must not
    // replace the searcher.
    controller.setViewSize({0, 0});
    controller.setViewSize({600, 400});
    EXPECT_EQ(holder.textSearcher(), searcher) << "ready again: the same document keeps it";
    // Counts across both times the viewer became ready, so a second publication would show here
    // even if it carried an equal searcher.
    EXPECT_EQ(searchers.size(), 1);

    // The document goes: nothing of it stays published.
    controller.setDocument(nullptr);
    // Checked without a wait: the withdrawal happens inside setDocument().
    EXPECT_FALSE(holder.documentRef().value());
    EXPECT_FALSE(holder.textSearcher());
    EXPECT_FALSE(holder.outline().value().has_value());
}

// The page built again (a theme or layout change rebuilds it) finds its file open in the
// run's controller: it shows it at once and keeps what is published.
TEST(PdfDocumentSession, ASessionBuiltAgainTakesOverTheOpenDocument)
{
    SharedPdfViewerControllerHolder holder;
    PdfViewerController& controller = *holder.controller();
    // With the size set before loading, the searcher and outline follow the document without
    // another step.
    controller.setViewSize({429, 300});
    // Held by pointer so that the first session can be destroyed halfway while the holder and its
    // controller live on.
    auto first = std::make_unique<PdfDocumentSession>(
        fixturePath(), PdfDocumentConfig::handbook(), &holder, silentLog());
    first->start();
    ASSERT_TRUE(waitForState(*first, State::shown));
    ASSERT_TRUE(test::waitFor([&] { return holder.outline().value().has_value(); }, 20000));
    const PdfDocumentRef document = controller.document();
    const PdfTextSearcherRef searcher = holder.textSearcher();
    ASSERT_TRUE(searcher);
    // Destroying a session must leave the document open in the controller and the published values
    // in the holder. The next session depends on both.
    first.reset();

    PdfDocumentSession again(fixturePath(), PdfDocumentConfig::handbook(), &holder, silentLog());
    QSignalSpy progress(&again, &PdfDocumentSession::loadProgress);
    again.start();
    // No wait here: with the file already open, start() reaches shown before it returns, unlike a
    // first load.
    EXPECT_EQ(again.state(), State::shown);
    EXPECT_TRUE(progress.isEmpty()) << "nothing is read again";
    EXPECT_EQ(controller.document(), document);
    EXPECT_EQ(holder.textSearcher(), searcher);
    EXPECT_TRUE(holder.outline().value().has_value());
}

TEST(PdfDocumentSession, AFileThatCannotBeOpenedFailsWithItsReports)
{
    const struct
    {
        const char* name;
        const char* bytes; // null: no file at all
    } cases[] = {
        {"corrupt", "%PDF-1.7 not really"},
        {"missing", nullptr},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so the missing file cannot be one left behind by the
        // corrupt case.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("brindlebook.pdf"));
        // The pointer decides, not the length: "" creates a file of zero bytes, while null leaves
        // the path empty.
        if (c.bytes) {
            // The inner scope closes the file, which flushes the bytes to disk before the session
            // opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        SharedPdfViewerControllerHolder holder;
        // Gives the viewer a size, so a missing searcher below comes from the failed load and not
        // from a missing layout.
        holder.controller()->setViewSize({429, 300});
        ReportCapture reports;
        test::DebugPrintCapture prints;
        PdfDocumentSession session(path, PdfDocumentConfig::handbook(), &holder, silentLog());
        session.start();
        ASSERT_TRUE(waitForState(session, State::failed));
        EXPECT_TRUE(prints.lines.contains(
            QStringLiteral("[PdfDownload] PdfDownload error: viewer load failed for "
                           "brindlebook.pdf from ")
            + QFileInfo(path).absolutePath()))
            << prints.lines.join('\n').toStdString();
        // filter() matches substrings, so a report may carry more text around these. One failed
        // load yields each of the three exactly once.
        EXPECT_EQ(
            reports.lines.filter("PDF load finished unsuccessfully for " + path + ".").size(), 1);
        EXPECT_EQ(reports.lines.filter("(while loading PDF file " + path + ")").size(), 1);
        EXPECT_EQ(reports.lines.filter("(while rendering PDF file " + path + ")").size(), 1);
        EXPECT_FALSE(holder.documentRef().value());
        EXPECT_FALSE(holder.textSearcher());
        EXPECT_FALSE(holder.outline().value().has_value());
    }
}

} // namespace
} // namespace veloran
