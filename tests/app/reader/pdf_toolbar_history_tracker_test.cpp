/*
 * Tests the back and forward history of visited pages against a real viewer controller and a clock
 * that the tests advance by hand. Scrolling reaches the history after a debounce, whereas a jump
 * through the holder's navigation is recorded as soon as it settles. Both end in the same list of
 * pages with a current index, which goBack() and goForward() step through. The tests also cover
 * what happens to a pending scroll, to a second navigation and to a viewer that is not ready.
 */
#include "app/common/value_notifier.h"
#include "app/reader/pdf_toolbar_history_tracker.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/signal_awaiter.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/reader_test_support.h"

#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;
using namespace std::chrono_literals;

// Waits until the test opens the gate.
QCoro::Task<> untilOpened(ValueNotifier<bool>* gate)
{
    // Resumes on the notifier's next change, whatever its new value is. The gate has to outlive
    // the coroutine, which gets it as a pointer.
    SignalAwaiter signalled;
    signalled.on(gate, &ValueNotifierBase::changed);
    co_await signalled;
}

// A 45-page document in a real viewer without a widget, followed by a tracker whose
// debounce runs on a clock the test advances.
class PdfToolbarHistoryTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tracker = std::make_unique<PdfToolbarHistoryTracker>(
            &holder, [this] { ++changes; }, PdfToolbarHistoryTracker::defaultDebounce,
            PdfNavigationHistory(), &clock);
        // Attached before the document is set, so the tracker sees the opening of page 1 as a page
        // change like the later ones.
        tracker->attach();
        controller().setDocument(openLongPdf(45));
        // The viewer needs a view size as well as a document to be ready; a size of zero makes it
        // not ready again.
        controller().setViewSize({600, 400});
        ASSERT_TRUE(controller().isReady());
    }

    PdfViewerController& controller() { return *holder.controller(); }
    const PdfNavigationHistory& history() { return tracker->history(); }
    // Scrolls by hand so that page `page` fills the view.
    void scrollToPage(int page)
    {
        // Page numbers count from 1 but pageRect() takes an index from 0. Nothing is awaited, so
        // the page is still pending in the tracker afterwards.
        controller().scrollTo(controller().pageRect(page - 1).topLeft());
    }
    // A jump such as a table-of-content entry makes.
    void jumpTo(int page)
    {
        awaitTask(
            navigateToPdfDestinationKeepingZoom(holder, PdfDest {page, PdfDestCommand::fit, {}}));
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_EQ(controller().currentPageNumber(), page);
    }

    SharedPdfViewerControllerHolder holder;
    FakeClock clock;
    int changes = 0;
    // Declared last and so destroyed first, while the holder, the clock and the counter that it
    // was given still exist.
    std::unique_ptr<PdfToolbarHistoryTracker> tracker;
};

TEST_F(PdfToolbarHistoryTrackerTest, JumpRecordsAtOnceAndBackAndForwardStepThroughIt)
{
    // The two steps, 249 ms and 1 ms, pin the debounce to exactly 250 ms.
    clock.advance(249ms);
    EXPECT_TRUE(history().pages().isEmpty()) << "the opening is recorded after the debounce";
    clock.advance(1ms);
    EXPECT_EQ(history().pages(), QList<int> {1});
    EXPECT_EQ(changes, 1);

    jumpTo(40);
    EXPECT_EQ(history().pages(), (QList<int> {1, 40}));
    EXPECT_EQ(history().index(), 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(clock.activeTimerCount(), 0) << "the settled page cancels the pending record";
    EXPECT_TRUE(tracker->canGoBack());
    EXPECT_FALSE(tracker->canGoForward());

    // Kept to show that stepping through the history changes the page but not the zoom.
    const double zoom = controller().zoom();
    awaitTask(tracker->goBack());
    EXPECT_EQ(controller().currentPageNumber(), 1);
    EXPECT_EQ(history().pages(), (QList<int> {1, 40}));
    EXPECT_EQ(history().index(), 0);
    EXPECT_EQ(changes, 3);
    EXPECT_DOUBLE_EQ(controller().zoom(), zoom);
    EXPECT_FALSE(tracker->canGoBack());
    EXPECT_TRUE(tracker->canGoForward());

    awaitTask(tracker->goForward());
    EXPECT_EQ(controller().currentPageNumber(), 40);
    EXPECT_EQ(history().index(), 1);
    EXPECT_EQ(changes, 4);

    // Back to 1, then a jump to 7 drops 40.
    awaitTask(tracker->goBack());
    jumpTo(7);
    EXPECT_EQ(history().pages(), (QList<int> {1, 7}));
    EXPECT_EQ(history().index(), 1);
    // Runs well past the debounce, so a timer left over from the steps above would add its page
    // now.
    clock.advance(1s);
    EXPECT_EQ(history().pages(), (QList<int> {1, 7})) << "nothing left pending";
    EXPECT_FALSE(holder.navigationInFlight());
}

TEST_F(PdfToolbarHistoryTrackerTest, SteadyScrollingRecordsOnlyWhereItStops)
{
    clock.advance(250ms);
    jumpTo(3);
    const int before = changes;
    for (int page = 4; page <= 9; ++page) {
        scrollToPage(page);
        // 100 ms is shorter than the debounce, so every further scroll starts the wait again and
        // pages 4 to 8 are not recorded.
        clock.advance(100ms);
    }
    EXPECT_EQ(history().pages(), (QList<int> {1, 3}));
    // The last round of the loop already waited 100 ms on page 9, so this makes 249 ms.
    clock.advance(149ms);
    EXPECT_EQ(history().pages(), (QList<int> {1, 3})) << "249 ms after the last change";
    clock.advance(1ms);
    EXPECT_EQ(history().pages(), (QList<int> {1, 3, 9}));
    EXPECT_EQ(changes, before + 1);
}

TEST_F(PdfToolbarHistoryTrackerTest, SettlingOn1Then5Then1MovesBack)
{
    clock.advance(250ms);
    jumpTo(5);
    // Page 1 is the entry just before 5, so the index moves back to it. The list stays {1, 5} and
    // does not grow to {1, 5, 1}.
    jumpTo(1);
    EXPECT_EQ(history().pages(), (QList<int> {1, 5}));
    EXPECT_EQ(history().index(), 0);
}

TEST_F(PdfToolbarHistoryTrackerTest, ScrollingToTheNextEntryMovesForward)
{
    clock.advance(250ms);
    jumpTo(40);
    awaitTask(tracker->goBack());
    // The same rule forwards: 40 is the next entry after 1, so scrolling there by hand moves the
    // index and keeps the list.
    scrollToPage(40);
    clock.advance(250ms);
    EXPECT_EQ(history().pages(), (QList<int> {1, 40}));
    EXPECT_EQ(history().index(), 1);
}

TEST_F(PdfToolbarHistoryTrackerTest, APendingScrollIsRecordedOnlyWhenAskedTo)
{
    clock.advance(250ms);
    scrollToPage(9);
    EXPECT_FALSE(tracker->canGoBack()) << "asking changes nothing";
    EXPECT_FALSE(tracker->canGoForward());
    EXPECT_EQ(history().pages(), QList<int> {1});
    EXPECT_EQ(clock.activeTimerCount(), 1);

    const int before = changes;
    // Records page 9 without waiting for the clock and cancels the timer, which would otherwise
    // fire for the same page later.
    tracker->recordPendingPage();
    EXPECT_TRUE(tracker->canGoBack());
    EXPECT_EQ(history().pages(), (QList<int> {1, 9}));
    EXPECT_EQ(changes, before) << "taking it early does not report a change";
    EXPECT_EQ(clock.activeTimerCount(), 0);
    awaitTask(tracker->goBack());
    EXPECT_EQ(controller().currentPageNumber(), 1);
}

TEST_F(PdfToolbarHistoryTrackerTest, BackAndForwardRecordAPendingScrollFirst)
{
    clock.advance(250ms);
    jumpTo(5);
    scrollToPage(9);
    // Page 9 is still pending. It is recorded first, giving {1, 5, 9} with the index on 9, and the
    // step back then leads to 5. Without that, Back would have gone from 5 to 1.
    awaitTask(tracker->goBack());
    EXPECT_EQ(controller().currentPageNumber(), 5) << "Back from where the scroll stopped";
    EXPECT_EQ(history().pages(), (QList<int> {1, 5, 9}));

    awaitTask(tracker->goBack());
    scrollToPage(3);
    // The index was on page 1 when the scroll to 3 began. Recording 3 first drops 5 and 9 behind
    // it, so no entry is left to go forward to.
    awaitTask(tracker->goForward());
    EXPECT_EQ(controller().currentPageNumber(), 3)
        << "the scroll to 3 ended the forward entries; Forward has nowhere to go";
    EXPECT_EQ(history().pages(), (QList<int> {1, 3}));
}

TEST_F(PdfToolbarHistoryTrackerTest, BackIsDroppedWhileAnotherNavigationRuns)
{
    clock.advance(250ms);
    jumpTo(40);
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    // Keeps the holder's navigation running until the gate changes, so goBack() below meets one in
    // flight.
    QCoro::Task<> other = holder.runSerializedNavigation([g] { return untilOpened(g); });
    awaitTask(tracker->goBack());
    EXPECT_EQ(controller().currentPageNumber(), 40);
    EXPECT_EQ(history().index(), 1);
    // Negating the value makes sure that it changes, as setting an equal value would not signal
    // and the other task would not end.
    gate.setValue(!gate.value());
    // Finished inside the test, because the coroutine still uses the local gate.
    awaitTask(std::move(other));
    EXPECT_EQ(controller().currentPageNumber(), 40) << "dropped, not queued";
}

TEST_F(PdfToolbarHistoryTrackerTest, BackWhileTheViewerIsNotReadyDoesNothing)
{
    clock.advance(250ms);
    jumpTo(40);
    controller().setViewSize({0, 0});
    ASSERT_FALSE(controller().isReady());
    // Takes the outcome as a value, so that an error from goBack() shows up as a failed
    // expectation with its message.
    const TaskOutcome outcome = awaitTask(outcomeOf(tracker->goBack()));
    EXPECT_FALSE(outcome.error) << outcome.message();
    EXPECT_EQ(history().index(), 1);
    EXPECT_FALSE(holder.navigationInFlight());
    clock.advance(1s);
    EXPECT_EQ(history().pages(), (QList<int> {1, 40})) << "nothing recorded while not ready";
}

TEST_F(PdfToolbarHistoryTrackerTest, DisposeStopsFollowingTheViewer)
{
    clock.advance(250ms);
    scrollToPage(9);
    // Called while page 9 is still pending, so both ways of recording it later, the timer and the
    // settled notification, have to be cut off.
    tracker->dispose();
    EXPECT_EQ(clock.activeTimerCount(), 0);
    clock.advance(1s);
    holder.notifyPageSettled();
    EXPECT_EQ(history().pages(), QList<int> {1});
    // Without being attached it still reads the holder's viewer when asked.
    EXPECT_TRUE(tracker->recordCurrentPage());
    EXPECT_EQ(history().pages(), (QList<int> {1, 9}));
}

} // namespace
} // namespace veloran
