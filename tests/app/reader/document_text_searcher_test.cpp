/*
 * Drives a DocumentTextSearcher over a search that finds nothing by itself, so each test decides
 * when a run reaches a page, finds a match or ends, and then checks which jump follows. The
 * fixture joins the fake search, a real viewer controller and the holder: the fake announces its
 * state through changed(), the searcher chooses a jump, and the jump moves the controller once the
 * holder's navigation slot is free. A test starts a query, feeds it pages and matches, then waits
 * for the landing, because jumps are asynchronous. Some tests occupy the slot with a gated
 * navigation, so that events can fall between choosing a jump and making it.
 */
#include "app/reader/document_text_searcher.h"
#include "app/reader/pdf_search_pattern.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "engine/signal_awaiter.h"
#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/reader_test_support.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;

// A text search the test drives by hand: it searches nothing itself; the test tells it which
// page it works on and which matches it found. Jumps move the real viewer to the match's page.
class FakeTextSearch : public PdfTextSearching
{
public:
    explicit FakeTextSearch(PdfViewerController* controller)
        : m_controller(controller)
    { }

    int runNumber() const override { return run; }
    const QList<PdfTextMatch>& matches() const override { return found; }
    std::optional<int> currentIndex() const override { return current; }
    std::optional<QRegularExpression> pattern() const override { return expression; }
    bool isSearching() const override { return searching; }
    std::optional<int> searchingPageNumber() const override { return workingPage; }
    int searchedPageCount() const override { return searched; }
    std::optional<int> pageCount() const override { return 5; }

    void startTextSearch(const QRegularExpression& pattern, bool goToFirstMatch,
        std::optional<int> startPageNumber) override
    {
        EXPECT_FALSE(goToFirstMatch) << "the searcher makes its own first jump";
        if (pattern.pattern().isEmpty()) {
            resetTextSearch();
            return;
        }
        // Recorded ahead of the check for an identical pattern, so a start that keeps the running
        // search still shows which start page it passed.
        startPages.append(startPageNumber);
        if (expression && *expression == pattern)
            return;
        ++run;
        expression = pattern;
        found.clear();
        current.reset();
        workingPage.reset();
        searched = 0;
        // A query started while paused gets its run number and expression but does not search
        // until setActive(true).
        searching = active;
        emit changed();
    }
    QCoro::Task<int> goToMatchOfIndex(int index) override
    {
        if (index < 0 || index >= found.size())
            co_return -1;
        // Noted before the wait, so the list holds jumps that were accepted but have not landed
        // yet. An index out of range leaves no entry.
        jumps.append(found[index].pageNumber);
        // This object can be destroyed while the page move is suspended, so the guarded pointer is
        // tested before a member is touched again.
        QPointer<FakeTextSearch> self(this);
        auto going = m_controller->goToPage(found[index].pageNumber);
        co_await std::move(going);
        if (!self)
            co_return -1;
        current = index;
        emit changed();
        co_return index;
    }
    // Keeps the matches and the current index, unlike resetTextSearch(), which clears both.
    void stopTextSearch() override
    {
        ++run;
        expression.reset();
        searching = false;
        emit changed();
    }
    void resetTextSearch() override
    {
        ++run;
        expression.reset();
        found.clear();
        current.reset();
        searching = false;
        workingPage.reset();
        emit changed();
    }
    void setActive(bool value) override
    {
        if (value == active)
            return;
        active = value;
        ++run; // pausing cancels the run; resuming begins a new one
        // Matches and expression survive a pause. Resuming without a query leaves the search idle.
        searching = value && expression.has_value();
        emit changed();
    }
    bool isActive() const override { return active; }
    QList<PdfPageMatch> matchesOnPage(int) const override { return {}; }
    void requestMatchBounds(int) override { }
    void dispose() override { disposed = true; }

    // The run takes up a page.
    void workOn(int page)
    {
        workingPage = page;
        emit changed();
    }
    // The run found a match on a page (kept in document order).
    void find(int page)
    {
        PdfTextMatch match;
        match.pageNumber = page;
        // The number of matches found so far serves as the offset, so successive matches get
        // distinct ranges: 0 to 6, then 1 to 7.
        match.start = int(found.size());
        match.end = match.start + 6;
        match.context = QStringLiteral("office");
        match.bounds = {QRectF(72, 90, 60, 14)};
        // Goes after the matches already on the same page: with pages 2 and 4 present, another
        // match on page 2 lands at index 1.
        const auto at = std::upper_bound(found.begin(), found.end(), page,
            [](int p, const PdfTextMatch& m) { return p < m.pageNumber; });
        found.insert(at, match);
        // Counts one page for each found match, while workOn() counts none. One find() on the five
        // pages therefore gives a progress of 1/5.
        ++searched;
        emit changed();
    }
    void finish()
    {
        searching = false;
        emit changed();
    }

    int run = 0;
    QList<PdfTextMatch> found;
    std::optional<int> current;
    std::optional<QRegularExpression> expression;
    bool searching = false;
    bool active = true;
    std::optional<int> workingPage;
    int searched = 0;
    bool disposed = false;
    QList<std::optional<int>> startPages;
    // Page of every jump asked of the text search.
    QList<int> jumps;

private:
    PdfViewerController* m_controller;
};

// The holder of a five-page document in a 429 x 300 view, and a searcher over a fake search.
struct SearcherFixture
{
    SearcherFixture()
    {
        holder.controller()->setDocument(openFixturePdf());
        holder.controller()->setViewSize({429, 300});
        auto owned = std::make_unique<FakeTextSearch>(holder.controller());
        // Taken before the move empties the unique pointer. The searcher owns the fake, so this
        // pointer is valid only as long as the searcher lives.
        search = owned.get();
        searcher = std::make_shared<DocumentTextSearcher>(std::move(owned), &holder);
    }
    void goToPage(int page) { EXPECT_TRUE(awaitTask(holder.controller()->goToPage(page))); }
    int currentPage() const { return holder.controller()->currentPageNumber().value_or(0); }
    // Waits for the jumps asked so far to land.
    bool landsOn(int page)
    {
        // Both conditions are needed: the page number could match while a move is still under way,
        // and a free slot alone does not tell where the view stopped.
        return waitFor([&] { return !holder.navigationInFlight() && currentPage() == page; });
    }

    // Declared ahead of the searcher so that it is destroyed after it; the searcher and the fake
    // hold plain pointers into it.
    SharedPdfViewerControllerHolder holder;
    FakeTextSearch* search = nullptr;
    std::shared_ptr<DocumentTextSearcher> searcher;
};

TEST(DocumentTextSearcher, FirstJumpGoesToTheFirstMatchAtOrAfterThePageBeingRead)
{
    SearcherFixture f;
    f.goToPage(3);
    // Created after the move to page 3, so it counts only the settling caused by the search's own
    // jump.
    QSignalSpy settled(&f.holder, &PdfViewerControllerHolding::pageSettled);
    f.searcher->startTextSearch(QStringLiteral("office"));
    EXPECT_EQ(f.search->startPages.last(), 3);
    EXPECT_EQ(f.search->expression, pdfSearchPattern(QStringLiteral("office")));

    f.search->workOn(3);
    f.search->workOn(4);
    f.search->find(4);
    ASSERT_TRUE(f.landsOn(4));
    ASSERT_TRUE(waitFor([&] { return settled.count() == 1; }));
    f.search->workOn(1);
    f.search->find(1);
    EXPECT_EQ(f.search->jumps, QList<int>({4})) << "only the first match jumps";
}

// While the view still shows the match a query jumped to, a refined query starts from the page
// where the first one began, not from the match's page. Here that is page 2 although page 4 is on
// screen; once the reader moves to page 1, the next start takes page 1.
TEST(DocumentTextSearcher, RefinedQueryKeepsTheStartPageWhileItsMatchIsOnScreen)
{
    SearcherFixture f;
    f.goToPage(2);
    f.searcher->startTextSearch(QStringLiteral("offi"));
    f.search->workOn(2);
    f.search->find(4);
    ASSERT_TRUE(f.landsOn(4));

    f.searcher->startTextSearch(QStringLiteral("offic"));
    EXPECT_EQ(f.search->startPages.last(), 2) << "the match on page 4 is still shown";
    f.search->workOn(2);
    f.search->find(4);
    // The view already shows page 4, so waiting for that page would prove nothing. Starting the
    // refined query cleared the current index, so a new index 0 shows that its jump was completed.
    ASSERT_TRUE(waitFor([&] { return f.search->current == 0; }));

    f.goToPage(1); // the reader scrolled the match away
    f.searcher->startTextSearch(QStringLiteral("office"));
    EXPECT_EQ(f.search->startPages.last(), 1) << "from the page now being read";
}

// With start page 4, a match on page 2 is held back because page 5 could still yield a better one.
// Either of two events releases it: the run takes up page 1, which lies before the start page, or
// the run ends.
TEST(DocumentTextSearcher, MatchesOnlyBeforeTheStartPageJumpOnceTheRunWrapped)
{
    struct Case
    {
        const char* name;
        bool wrapBeforeFinishing;
    };
    for (const Case c :
        {Case {"run moved on to earlier pages", true}, Case {"run finished", false}}) {
        SearcherFixture f;
        f.goToPage(4);
        f.searcher->startTextSearch(QStringLiteral("office"));
        f.search->workOn(4);
        f.search->workOn(5);
        // A match before the start page while pages at or after it are still being searched.
        f.search->find(2);
        EXPECT_TRUE(f.search->jumps.isEmpty()) << c.name << ": a later match may still come";
        if (c.wrapBeforeFinishing)
            f.search->workOn(1);
        else
            f.search->finish();
        EXPECT_TRUE(f.landsOn(2)) << c.name;
        EXPECT_EQ(f.search->jumps, QList<int>({2})) << c.name;
    }
}

TEST(DocumentTextSearcher, NoMatchMovesNothingAndKeepsWaiting)
{
    SearcherFixture f;
    f.goToPage(3);
    f.searcher->startTextSearch(QStringLiteral("absent"));
    // The order of a run that starts at page 3 and wraps after page 5.
    for (int page : {3, 4, 5, 1, 2})
        f.search->workOn(page);
    f.search->finish();
    EXPECT_TRUE(f.search->jumps.isEmpty());
    // The pending jump outlives the end of the run, which is what lets the late match below still
    // move the view.
    EXPECT_TRUE(f.searcher->isJumpPending());
    EXPECT_EQ(f.currentPage(), 3);
    // A match that still turns up for this run is jumped to.
    f.search->find(1);
    EXPECT_TRUE(f.landsOn(1));
}

// The ASCII hyphen and U+2010 lead to the same expression, so the fake returns early and its run
// number stays. A jump belongs to a run, and this run has already spent its jump on page 2.
TEST(DocumentTextSearcher, IdenticalPatternKeepsTheRunAndJumpsNowhere)
{
    SearcherFixture f;
    f.goToPage(1);
    f.searcher->startTextSearch(QStringLiteral("e-mail"));
    f.search->workOn(1);
    f.search->find(2);
    ASSERT_TRUE(f.landsOn(2));
    const int run = f.search->run;

    f.goToPage(5);
    f.searcher->startTextSearch(QStringLiteral("e\u2010mail")); // the same expression
    EXPECT_EQ(f.search->run, run) << "the running search is kept";
    EXPECT_EQ(f.search->startPages.last(), 5) << "only its start page moves";
    // Page 5 is the new start page, so a fresh run would jump to this match at once.
    f.search->find(5);
    EXPECT_EQ(f.search->jumps, QList<int>({2}));
    EXPECT_EQ(f.currentPage(), 5);
}

TEST(DocumentTextSearcher, StartWhileAJumpIsPendingReplacesIt)
{
    SearcherFixture f;
    f.goToPage(2);
    f.searcher->startTextSearch(QStringLiteral("of"));
    f.search->workOn(2);
    f.goToPage(4);
    f.searcher->startTextSearch(QStringLiteral("off"));
    EXPECT_EQ(f.search->startPages.last(), 4) << "no current match: the page being read";
    f.search->workOn(4);
    f.search->find(5);
    ASSERT_TRUE(f.landsOn(5));
    f.search->workOn(1);
    f.search->find(2);
    EXPECT_EQ(f.search->jumps, QList<int>({5}));
}

// Both pausing and resuming raise the run number, so the jump awaited by the first run is dropped
// and the matches on pages 3 and 4 do not move the view.
TEST(DocumentTextSearcher, PauseStartsANewRunWithoutTheOldJump)
{
    SearcherFixture f;
    f.goToPage(1);
    f.searcher->startTextSearch(QStringLiteral("office"));
    f.search->workOn(1);
    f.searcher->setActive(false);
    f.search->find(3);
    EXPECT_TRUE(f.search->jumps.isEmpty()) << "paused";
    f.searcher->setActive(true);
    f.search->find(4);
    EXPECT_TRUE(f.search->jumps.isEmpty()) << "the resumed run is a new one";
    EXPECT_EQ(f.currentPage(), 1);
    // Stepping still works.
    EXPECT_EQ(awaitTask(f.searcher->goToNextMatch()), 0);
    EXPECT_EQ(f.currentPage(), 3);
}

TEST(DocumentTextSearcher, JumpWaitsForTheNavigationSlot)
{
    SearcherFixture f;
    f.goToPage(1);
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    // Holds the slot until the gate changes. The captured pointer is read only before the wait, so
    // the suspended coroutine no longer needs the closure.
    QCoro::Task<> other = f.holder.runSerializedNavigation([g]() -> QCoro::Task<> {
        SignalAwaiter signalled;
        signalled.on(g, &ValueNotifierBase::changed);
        co_await signalled;
    });
    // If the slot were free here, the jump would start immediately and the test would not cover
    // the wait.
    ASSERT_TRUE(f.holder.navigationInFlight());
    QSignalSpy settled(&f.holder, &PdfViewerControllerHolding::pageSettled);

    f.searcher->startTextSearch(QStringLiteral("office"));
    f.search->workOn(1);
    f.search->find(3);
    // Pending means that no match has been chosen yet; it turns false as soon as one is, even
    // though the move has not begun.
    EXPECT_FALSE(f.searcher->isJumpPending()) << "chosen";
    EXPECT_TRUE(f.search->jumps.isEmpty()) << "but waiting for the other navigation";
    gate.setValue(true);
    EXPECT_TRUE(f.landsOn(3)) << "never dropped";
    EXPECT_TRUE(waitFor([&] { return settled.count() == 1; }));
}

TEST(DocumentTextSearcher, DisposedWhileWaitingForTheSlotTouchesNothing)
{
    SearcherFixture f;
    f.goToPage(1);
    ValueNotifier<bool> gate;
    ValueNotifier<bool>* g = &gate;
    QCoro::Task<> other = f.holder.runSerializedNavigation([g]() -> QCoro::Task<> {
        SignalAwaiter signalled;
        signalled.on(g, &ValueNotifierBase::changed);
        co_await signalled;
    });
    f.searcher->startTextSearch(QStringLiteral("office"));
    f.search->workOn(1);
    f.search->find(3);
    // A second waiter behind the same gate, next to the first jump. The task is kept so that its
    // result can be read after the searcher is gone.
    QCoro::Task<int> stepping = f.searcher->goToNextMatch();

    // The holder disposes a searcher that another replaces; nothing else holds it.
    f.holder.replaceTextSearcher(f.searcher);
    f.holder.replaceTextSearcher(nullptr);
    f.searcher.reset();
    // The fake belonged to the searcher that was just released.
    f.search = nullptr;

    // In place before the gate opens, so a late jump by the disposed searcher would be counted.
    QSignalSpy settled(&f.holder, &PdfViewerControllerHolding::pageSettled);
    gate.setValue(true);
    EXPECT_EQ(awaitTask(std::move(stepping)), -1);
    EXPECT_TRUE(waitFor([&] { return !f.holder.navigationInFlight(); }));
    EXPECT_EQ(f.currentPage(), 1);
    EXPECT_EQ(settled.count(), 0);
}

// The pointer is a parameter and so lives in the coroutine's own frame; callers may pass a
// short-lived lambda that captures by reference.
QCoro::Task<> untilChanged(ValueNotifier<bool>* gate)
{
    SignalAwaiter changed;
    changed.on(gate, &ValueNotifierBase::changed);
    co_await changed;
}

// Typing a query: one navigation ends and the next begins in the same turn (the slot's flag
// changes twice), and the searcher waiting for the slot is disposed in between. Its wait ends
// once and touches nothing after.
TEST(DocumentTextSearcher, SlotChangesTwiceInOneTurnWhileTheWaitingSearcherGoes)
{
    SearcherFixture f;
    f.goToPage(1);
    ValueNotifier<bool> firstGate;
    ValueNotifier<bool> secondGate;
    QCoro::Task<> first
        = f.holder.runSerializedNavigation([&] { return untilChanged(&firstGate); });
    f.searcher->startTextSearch(QStringLiteral("office"));
    f.search->workOn(1);
    f.search->find(3);
    ASSERT_FALSE(f.searcher->isJumpPending()) << "the first jump waits for the slot";

    // Keeps the second navigation's task, and by having a value it also tells the handler that its
    // work is done.
    std::optional<QCoro::Task<>> second;
    // Declared after everything the handler captures, so it is destroyed first and the connection
    // ends before those references do.
    QObject context;
    QObject::connect(&f.holder, &PdfViewerControllerHolding::navigationInFlightChanged, &context,
        [&](bool inFlight) {
            // Acts on the first release of the slot. Starting the second navigation raises the
            // flag again from inside this handler, while second is still empty, so it is the
            // inFlight test that stops the nested call.
            if (inFlight || second)
                return;
            f.holder.replaceTextSearcher(f.searcher);
            f.holder.replaceTextSearcher(nullptr);
            f.searcher.reset();
            f.search = nullptr;
            second = f.holder.runSerializedNavigation([&] { return untilChanged(&secondGate); });
        });
    QSignalSpy settled(&f.holder, &PdfViewerControllerHolding::pageSettled);
    firstGate.setValue(true);
    ASSERT_TRUE(waitFor([&] { return second.has_value(); }));
    ASSERT_TRUE(f.holder.navigationInFlight());
    // Gives the disposed searcher's wait a chance to resume while the second navigation still
    // holds the slot.
    QCoreApplication::processEvents();
    secondGate.setValue(true);
    ASSERT_TRUE(waitFor([&] { return !f.holder.navigationInFlight(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.currentPage(), 1);
    EXPECT_EQ(settled.count(), 0);
}

// The matches are on pages 2 and 4, and the first jump makes index 0 current. Stepping back gives
// -1, forward gives 1, forward again gives -1 with the view left on page 4, and index 7 lies
// outside the range 0 to 1.
TEST(DocumentTextSearcher, StepsStopAtTheEnds)
{
    SearcherFixture f;
    f.goToPage(1);
    f.searcher->startTextSearch(QStringLiteral("office"));
    f.search->workOn(1);
    f.search->find(2);
    f.search->find(4);
    f.search->finish();
    ASSERT_TRUE(f.landsOn(2));
    EXPECT_EQ(awaitTask(f.searcher->goToPrevMatch()), -1) << "no wrap at the start";
    EXPECT_EQ(awaitTask(f.searcher->goToNextMatch()), 1);
    EXPECT_EQ(f.currentPage(), 4);
    EXPECT_EQ(awaitTask(f.searcher->goToNextMatch()), -1) << "no wrap at the end";
    EXPECT_EQ(f.currentPage(), 4);
    EXPECT_EQ(awaitTask(f.searcher->goToMatchOfIndex(7)), -1);
}

TEST(DocumentTextSearcher, PatternFollowsStopAndReset)
{
    SearcherFixture f;
    EXPECT_FALSE(f.searcher->pattern());
    f.searcher->startTextSearch(QStringLiteral("office"));
    EXPECT_EQ(f.searcher->pattern(), PdfSearcherPattern(QStringLiteral("office")));
    f.search->workOn(1);
    // Taking up a page does not count as having searched it, so progress stays at 0 until find()
    // raises the count to one of five.
    EXPECT_EQ(f.searcher->searchProgress(), 0.0);
    f.search->find(1);
    EXPECT_EQ(f.searcher->searchProgress(), 0.2);
    f.searcher->stopTextSearch();
    // The fake drops its expression on stop, so the query reported here has to be the searcher's
    // own copy.
    EXPECT_EQ(f.searcher->pattern(), PdfSearcherPattern(QStringLiteral("office")))
        << "the stopped query stays with its matches";
    EXPECT_FALSE(f.searcher->isJumpPending());
    f.searcher->resetTextSearch();
    EXPECT_FALSE(f.searcher->pattern());
    EXPECT_FALSE(f.searcher->hasMatches());
    // An empty query acts as a reset: neither a pattern nor a start page remains.
    f.searcher->startTextSearch(QString());
    EXPECT_FALSE(f.searcher->pattern());
    EXPECT_FALSE(f.searcher->startPage());
}

} // namespace
} // namespace veloran
