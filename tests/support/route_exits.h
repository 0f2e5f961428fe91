#pragma once

#include "app/widgets/navigator.h"
#include "app/widgets/navigator_observer.h"
#include "support/wait.h"

#include <QPointer>
#include <QTest>

namespace veloran::test {

// Counts the routes of a navigator whose exit transition has finished, so a test waits for a
// closing dialog to be gone instead of pausing for its transition time.
class RouteExitCounter : public NavigatorObserver
{
public:
    explicit RouteExitCounter(Navigator* navigator)
        : m_navigator(navigator)
    {
        navigator->addObserver(this);
    }
    ~RouteExitCounter() override
    {
        if (m_navigator)
            m_navigator->removeObserver(this);
    }

    int finished() const { return m_finished; }

    void didPush(Route*, Route*) override { }
    void didPop(Route*, Route*) override { }
    void didFinishExit(Route*) override { ++m_finished; }

private:
    QPointer<Navigator> m_navigator;
    int m_finished = 0;
};

// Waits until only the first screen is left: every overlay route popped and its exit over.
inline bool waitUntilOnlyFirstScreen(Navigator* navigator, int timeoutMs = 5000)
{
    return waitFor([navigator] { return navigator->overlayLayer()->isHidden(); }, timeoutMs);
}

} // namespace veloran::test
