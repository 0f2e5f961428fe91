/*
 * Checks the object that owns a PDF viewer controller and lets one navigation run at a time. A
 * navigation is handed over as an action; while it waits, the holder reports itself in flight and
 * drops further requests instead of queueing them. The tests hold navigations open with a gate, a
 * notifier whose change signal resumes the waiting coroutine, and then check the order of signals,
 * errors and settled pages. They also destroy holders in the middle of a navigation, and check
 * that text searcher, document and outline are published to listeners and that the shared holders
 * work independently.
 */
#include "app/common/value_notifier.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/signal_awaiter.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/fake_text_search.h"
#include "support/reader_test_support.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>

namespace veloran {
namespace {

using namespace veloran::test;

// Waits until the test opens the gate.
QCoro::Task<> untilOpened(ValueNotifier<bool>* gate)
{
    // The awaiter listens for the change signal and ignores the value, which is why the tests flip
    // the gate instead of setting it to true. The connection has to be in place before the flip,
    // or the coroutine would go on waiting.
    SignalAwaiter signalled;
    signalled.on(gate, &ValueNotifierBase::changed);
    co_await signalled;
}

QCoro::Task<> failAfter(ValueNotifier<bool>* gate)
{
    SignalAwaiter signalled;
    signalled.on(gate, &ValueNotifierBase::changed);
    co_await signalled;
    throw std::runtime_error("page vanished");
}

QCoro::Task<> failAtOnce()
{
    throw std::runtime_error("no such page");
    // Never reached, but the keyword makes this function a coroutine. The exception is therefore
    // kept in the returned task and appears when that is awaited, not at the call.
    co_return;
}

// Awaits a navigation and notes in `events` when its failure reaches the caller.
QCoro::Task<> awaitNoting(QCoro::Task<> navigation, QStringList* events)
{
    // The outcome goes into the same list as the holder's signals, so a test can compare the order
    // of the two.
    try {
        co_await std::move(navigation);
        events->append(QStringLiteral("completed"));
    } catch (const std::runtime_error& e) {
        events->append(QStringLiteral("caller got: ") + QString::fromUtf8(e.what()));
    }
}

TEST(SharedPdfViewerControllerHolder, SecondRequestInTheSameTurnIsDropped)
{
    SharedPdfViewerControllerHolder holder;
    holder.controller()->setDocument(openFixturePdf());
    holder.controller()->setViewSize({429, 300});
    QSignalSpy inFlight(&holder, &PdfViewerControllerHolding::navigationInFlightChanged);
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);

    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    int secondRuns = 0;
    // Tasks start running at the call, so this one has already reached its gate and occupies the
    // holder when the next request is made.
    QCoro::Task<> first = holder.runSerializedNavigation([g] { return untilOpened(g); });
    QCoro::Task<> second = holder.runSerializedNavigation([&secondRuns, g] {
        ++secondRuns;
        return untilOpened(g);
    });
    // A Next Page made meanwhile is dropped as well.
    QCoro::Task<> nextPage = navigateToPageKeepingZoom(holder, 2);

    EXPECT_TRUE(holder.navigationInFlight());
    EXPECT_EQ(secondRuns, 0);
    EXPECT_TRUE(second.isReady()) << "a dropped request completes at once";
    EXPECT_TRUE(nextPage.isReady());
    EXPECT_FALSE(first.isReady());
    // One signal for three requests: the dropped ones do not announce anything.
    ASSERT_EQ(inFlight.size(), 1);
    EXPECT_TRUE(inFlight[0][0].toBool());

    gate.setValue(!gate.value());
    awaitTask(std::move(first));
    EXPECT_FALSE(holder.navigationInFlight());
    ASSERT_EQ(inFlight.size(), 2);
    EXPECT_FALSE(inFlight[1][0].toBool());
    EXPECT_EQ(secondRuns, 0) << "dropped, not queued";
    EXPECT_EQ(holder.controller()->currentPageNumber(), 1);
    // Nothing settles here: the first action never names a page, and the dropped Next Page did not
    // move.
    EXPECT_EQ(settled.size(), 0);

    // Free again: the next request runs.
    awaitTask(navigateToPageKeepingZoom(holder, 2));
    EXPECT_EQ(holder.controller()->currentPageNumber(), 2);
    EXPECT_EQ(settled.size(), 1);
}

QCoro::Task<bool> answerWhenOpened(ValueNotifier<bool>* gate, bool moved)
{
    // Plays a move whose end and answer the test chooses, so that the time before, at and after
    // the end can be checked separately.
    SignalAwaiter signalled;
    signalled.on(gate, &ValueNotifierBase::changed);
    co_await signalled;
    co_return moved;
}

// A navigation announces its page once, after the move, and only when the view moved.
TEST(SharedPdfViewerControllerHolder, APageSettlesOnceAfterAMoveThatMoved)
{
    // Settling depends on the answer of the move, not on a change of page number: going to page 1
    // while it is shown still settles once. Without a view size there is no layout, so the
    // navigation answers false and no page is current.
    const struct
    {
        const char* name;
        bool laidOut;
        int page;
        int settled;
        std::optional<int> current;
    } cases[] = {
        {"a page", true, 3, 1, 3},
        {"the page already shown", true, 1, 1, 1},
        {"nowhere to go: not laid out", false, 3, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedPdfViewerControllerHolder holder;
        holder.controller()->setDocument(openFixturePdf());
        if (c.laidOut)
            holder.controller()->setViewSize({429, 300});
        QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
        awaitTask(navigateToPageKeepingZoom(holder, c.page));
        EXPECT_EQ(settled.size(), c.settled);
        EXPECT_EQ(holder.controller()->currentPageNumber(), c.current);
    }

    // The settling waits for the move, and a holder gone meanwhile is left alone.
    for (const bool moved : {true, false}) {
        SCOPED_TRACE(moved);
        ValueNotifier<bool> gate;
        // Kept by pointer so that the test can destroy it while a move is still waiting.
        auto holder = std::make_unique<SharedPdfViewerControllerHolder>();
        QSignalSpy settled(holder.get(), &PdfViewerControllerHolding::pageSettled);
        QCoro::Task<bool> settling = settlePageAfter(holder.get(), answerWhenOpened(&gate, moved));
        EXPECT_EQ(settled.size(), 0);
        gate.setValue(!gate.value());
        EXPECT_EQ(awaitTask(std::move(settling)), moved);
        EXPECT_EQ(settled.size(), moved ? 1 : 0);

        // A second gate keeps this move open past the end of the holder. The raw pointer given to
        // settlePageAfter is dangling by the time the move ends, so the function must notice that
        // before it announces a page; the answer of the move still reaches the caller.
        ValueNotifier<bool> late;
        settling = settlePageAfter(holder.get(), answerWhenOpened(&late, moved));
        holder.reset();
        late.setValue(!late.value());
        EXPECT_EQ(awaitTask(std::move(settling)), moved);
    }
}

TEST(SharedPdfViewerControllerHolder, AHolderThatGoesWhileItsNavigationWaitsIsLeftAlone)
{
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    auto holder = std::make_unique<SharedPdfViewerControllerHolder>();
    QStringList events;
    QCoro::Task<> noting
        = awaitNoting(holder->runSerializedNavigation([g] { return untilOpened(g); }), &events);
    // The coroutine is suspended inside the holder's navigation at this point. When it resumes, it
    // may not clear the flag or send a signal, since both belong to the destroyed object, but the
    // caller still gets its completion.
    holder.reset();
    // The navigation ends after its holder: the sanitizer build catches a touch of it.
    gate.setValue(!gate.value());
    awaitTask(std::move(noting));
    EXPECT_EQ(events, (QStringList {"completed"}));
}

TEST(SharedPdfViewerControllerHolder, FailingNavigationClearsTheFlagBeforeTheCallerSeesTheError)
{
    SharedPdfViewerControllerHolder holder;
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    struct Case
    {
        const char* what;
        PdfNavigationAction action;
        QString message;
    };
    // The failures arise at different moments: after a suspension, inside a coroutine before any
    // suspension, and in a plain lambda that throws before a task exists. The last needs the call
    // of the action itself to be guarded, or the flag would stay set and block later navigations.
    const Case cases[] = {
        {"fails after waiting", [g] { return failAfter(g); }, "page vanished"},
        {"fails before waiting", [] { return failAtOnce(); }, "no such page"},
        {"the action itself throws", []() -> QCoro::Task<> { throw std::runtime_error("bad"); },
            "bad"},
    };
    for (const Case& c : cases) {
        QStringList events;
        // The list is local to this round, so the connection is cut at its end; otherwise the next
        // case would write into a list that no longer exists.
        auto connection
            = QObject::connect(&holder, &PdfViewerControllerHolding::navigationInFlightChanged,
                [&events](bool inFlight) { events.append(inFlight ? "true" : "false"); });
        QCoro::Task<> noting = awaitNoting(holder.runSerializedNavigation(c.action), &events);
        // Only the first case waits for this; the others have failed already and the flip wakes
        // nothing.
        gate.setValue(!gate.value());
        awaitTask(std::move(noting));
        QObject::disconnect(connection);
        EXPECT_EQ(events, (QStringList {"true", "false", "caller got: " + c.message})) << c.what;
        EXPECT_FALSE(holder.navigationInFlight()) << c.what;
    }
}

TEST(SharedPdfViewerControllerHolder, NavigationCompletesWhileTheViewerIsHidden)
{
    SharedPdfViewerControllerHolder holder;
    holder.controller()->setDocument(openFixturePdf());
    // Declared after the holder, so the widget is destroyed before the controller it shows.
    PdfViewerWidget viewer(holder.controller());
    viewer.resize(429, 300);
    viewer.show();
    // The view size comes from the shown widget, so the window must be exposed before it is
    // hidden; otherwise the controller would have no layout to navigate in.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    ASSERT_TRUE(holder.controller()->isReady());
    viewer.hide();

    QCoro::Task<> navigation = navigateToPageKeepingZoom(holder, 4);
    EXPECT_TRUE(navigation.isReady()) << "nothing waits for a paint";
    EXPECT_FALSE(holder.navigationInFlight());
    EXPECT_EQ(holder.controller()->currentPageNumber(), 4);
}

TEST(SharedPdfViewerControllerHolder, ReplacingTheSearcherDisposesOnlyAnOldOne)
{
    SharedPdfViewerControllerHolder holder;
    // The searcher takes ownership of the fake, so a raw pointer is passed out for reading its
    // disposed flag. The shared pointers a and b keep both fakes alive until the end of the test,
    // even after the holder has let go of them.
    const auto searcherOver = [&](FakeTextSearch*& search) {
        auto owned = std::make_unique<FakeTextSearch>(holder.controller());
        search = owned.get();
        return std::make_shared<DocumentTextSearcher>(std::move(owned), &holder);
    };
    FakeTextSearch* searchA = nullptr;
    FakeTextSearch* searchB = nullptr;
    auto a = searcherOver(searchA);
    auto b = searcherOver(searchB);
    // What each publication finds: which is published and which are disposed by then.
    QStringList log;
    QObject::connect(&holder.textSearcherListenable(), &ValueNotifierBase::changed, [&] {
        const PdfTextSearcherRef& shown = holder.textSearcher();
        log.append(QStringLiteral("%1, disposed:%2%3")
                       .arg(shown == a      ? QStringLiteral("a")
                               : shown == b ? QStringLiteral("b")
                                            : QStringLiteral("none"))
                       .arg(searchA->disposed ? QStringLiteral(" a") : QString())
                       .arg(searchB->disposed ? QStringLiteral(" b") : QString()));
    });

    EXPECT_EQ(holder.textSearcher(), nullptr);
    holder.replaceTextSearcher(a);
    holder.replaceTextSearcher(a);
    EXPECT_EQ(log, QStringList {"a, disposed:"}) << "the same searcher again changes nothing";
    holder.replaceTextSearcher(b);
    EXPECT_EQ(holder.textSearcher(), b);
    holder.replaceTextSearcher(nullptr);
    // The old searcher is already disposed when listeners hear of its successor: the entry for b
    // lists a, and the entry for none lists both. A listener can therefore not find a replaced
    // searcher still working.
    EXPECT_EQ(log, (QStringList {"a, disposed:", "b, disposed: a", "none, disposed: a b"}));
    EXPECT_TRUE(a->isDisposed());
}

TEST(SharedPdfViewerControllerHolder, PublishesDocumentAndOutline)
{
    SharedPdfViewerControllerHolder holder;
    QSignalSpy documentChanges(&holder.documentRef(), &ValueNotifierBase::changed);
    QSignalSpy outlineChanges(&holder.outline(), &ValueNotifierBase::changed);
    EXPECT_EQ(holder.documentRef().value(), nullptr);
    EXPECT_EQ(holder.outline().value(), std::nullopt);

    const PdfDocumentRef document = openFixturePdf();
    holder.replaceDocumentRef(document);
    EXPECT_EQ(holder.documentRef().value(), document);
    QList<PdfOutlineNode> nodes = awaitTask(document->loadOutline());
    ASSERT_FALSE(nodes.isEmpty());
    holder.replaceOutline(nodes);
    // Empties the test's own list to prove that the published outline does not depend on it.
    nodes.clear();
    ASSERT_TRUE(holder.outline().value());
    EXPECT_EQ(holder.outline().value()->first().title, "Chapter 1") << "a copy is published";
    holder.replaceOutline(std::nullopt);
    holder.replaceDocumentRef(nullptr);
    // Two changes each: one for setting the value and one for taking it back.
    EXPECT_EQ(documentChanges.size(), 2);
    EXPECT_EQ(outlineChanges.size(), 2);
}

TEST(SharedPdfViewerControllerHolder, OneHolderPerDocumentForTheRun)
{
    // These holders live as long as the program and are shared with other tests, so this test has
    // to leave them idle.
    const auto& holders = sharedPdfViewerControllerHolders();
    ASSERT_EQ(holders.size(), 2u);
    SharedPdfViewerControllerHolder& handbook
        = pdfViewerControllerHolderFor(PdfDocumentType::handbook);
    SharedPdfViewerControllerHolder& manual
        = pdfViewerControllerHolderFor(PdfDocumentType::userManual);
    EXPECT_NE(&handbook, &manual);
    EXPECT_NE(handbook.controller(), manual.controller());
    EXPECT_EQ(&handbookPdfViewerControllerHolder(), &handbook);
    EXPECT_EQ(&userManualPdfViewerControllerHolder(), &manual);
    EXPECT_EQ(&HandbookPdfViewerControllerHolder::instance(), &handbook);
    EXPECT_EQ(&UserManualPdfViewerControllerHolder::instance(), &manual);
    EXPECT_EQ(holders.at(PdfDocumentType::handbook), &handbook);

    // The two documents navigate independently.
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    QCoro::Task<> handbookNavigation
        = handbook.runSerializedNavigation([g] { return untilOpened(g); });
    EXPECT_TRUE(handbook.navigationInFlight());
    EXPECT_FALSE(manual.navigationInFlight());
    int manualRuns = 0;
    QCoro::Task<> manualNavigation = manual.runSerializedNavigation([&manualRuns, g] {
        ++manualRuns;
        return untilOpened(g);
    });
    // Had the two shared one flag, the manual's action would have been dropped and the counter
    // would be 0.
    EXPECT_EQ(manualRuns, 1);
    // Both actions wait for the same gate, so one flip ends both. They must finish before the gate
    // goes out of scope.
    gate.setValue(!gate.value());
    awaitTask(std::move(handbookNavigation));
    awaitTask(std::move(manualNavigation));
}

} // namespace
} // namespace veloran
