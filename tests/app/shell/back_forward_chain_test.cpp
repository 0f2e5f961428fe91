/*
 * Checks how Back and Forward choose among up to three histories: the page's, the web page's and
 * the shell's destinations. A table gives what each history can do, and the test builds fakes from
 * a row, links them in a BackForwardChain and compares the chosen targets and the enabled flags.
 * It then goes back through the chosen target and counts the calls.
 */
#include "app/shell/back_forward_chain.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

// A task with nothing left to do; the co_return is what makes this function a coroutine.
QCoro::Task<> done()
{
    co_return;
}

// Its answers are fixed at construction and going back does not change them. The counters rise
// during the call itself, before the task is awaited.
class FakeHistory : public BackForwardHistory
{
public:
    FakeHistory(bool back, bool forward)
        : m_back(back)
        , m_forward(forward)
    { }
    bool canGoBack() const override { return m_back; }
    bool canGoForward() const override { return m_forward; }
    QCoro::Task<> goBack() override
    {
        ++backs;
        return done();
    }
    QCoro::Task<> goForward() override
    {
        ++forwards;
        return done();
    }
    int backs = 0;
    int forwards = 0;

private:
    bool m_back;
    bool m_forward;
};

// Names the chosen history in the table; none stands for a null target.
enum class Level { none, page, web, destinations };

// Which history Back and Forward take, and whether they are enabled, for every combination
// that matters: the page history wins over the web page's, which wins over the destinations.
TEST(BackForwardChain, PageHistoryThenWebHistoryThenDestinations)
{
    // An empty page or web entry means that the level is absent, and the chain gets a null
    // pointer. That differs from {false, false}, a level that is there but can go nowhere.
    struct Case
    {
        const char* name;
        bool inFlight;
        std::optional<std::pair<bool, bool>> page; // can go back, can go forward
        std::optional<std::pair<bool, bool>> web;
        std::pair<bool, bool> destinations;
        Level back;
        Level forward;
        bool backEnabled;
        bool forwardEnabled;
    };
    // In "page at its start" the page can do nothing, so Back falls to the web page, and Forward,
    // which the web page lacks too, falls to the destinations. Forward ends at the destinations
    // even when they cannot go forward, while Back then has no target. A navigation in flight
    // disables both directions but leaves the targets as they are.
    const Case cases[] = {
        {"only destinations", false, {}, {}, {true, true}, Level::destinations, Level::destinations,
            true, true},
        {"first destination", false, {}, {}, {false, false}, Level::none, Level::destinations,
            false, false},
        {"page history first", false, {{true, true}}, {{true, true}}, {true, true}, Level::page,
            Level::page, true, true},
        {"page at its start", false, {{false, false}}, {{true, false}}, {true, true}, Level::web,
            Level::destinations, true, true},
        {"web page first", false, {}, {{true, true}}, {true, true}, Level::web, Level::web, true,
            true},
        {"web page at its start", false, {}, {{false, false}}, {true, false}, Level::destinations,
            Level::destinations, true, false},
        {"page forward only", false, {{false, true}}, {}, {false, false}, Level::none, Level::page,
            false, true},
        {"in flight", true, {{true, true}}, {{true, true}}, {true, true}, Level::page, Level::page,
            false, false},
        {"in flight, destinations", true, {}, {}, {true, true}, Level::destinations,
            Level::destinations, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FakeHistory> page;
        std::optional<FakeHistory> web;
        if (c.page)
            page.emplace(c.page->first, c.page->second);
        if (c.web)
            web.emplace(c.web->first, c.web->second);
        FakeHistory destinations(c.destinations.first, c.destinations.second);
        BackForwardChain chain {
            c.inFlight, page ? &*page : nullptr, web ? &*web : nullptr, &destinations};
        // Recognises a target by its address. Whatever is neither null, the page nor the web page
        // is reported as the destinations.
        const auto level = [&](BackForwardHistory* history) {
            if (!history)
                return Level::none;
            if (page && history == &*page)
                return Level::page;
            if (web && history == &*web)
                return Level::web;
            return Level::destinations;
        };
        EXPECT_EQ(level(chain.backTarget()), c.back);
        EXPECT_EQ(level(chain.forwardTarget()), c.forward);
        EXPECT_EQ(chain.canGoBack(), c.backEnabled);
        EXPECT_EQ(chain.canGoForward(), c.forwardEnabled);

        // Asks for the target only, not for canGoBack(), so the rows in flight go back here too.
        if (BackForwardHistory* target = chain.backTarget())
            test::awaitTask(target->goBack());
        const int backs = (page ? page->backs : 0) + (web ? web->backs : 0) + destinations.backs;
        // The sum shows that exactly one history moved, or none without a target; which one it was
        // is settled by the level check above.
        EXPECT_EQ(backs, c.back == Level::none ? 0 : 1);
    }
}

} // namespace
