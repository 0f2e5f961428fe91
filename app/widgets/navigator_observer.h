#pragma once

namespace veloran {

class Route;

// Hears about the routes of one navigator. `previous` is the route below, or null.
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;

    virtual void didPush(Route* route, Route* previous) = 0;
    // The route left the stack; it stays on screen until its exit transition has finished.
    virtual void didPop(Route* route, Route* previous) = 0;
    // The popped route's exit transition has finished; it is deleted right after this call.
    virtual void didFinishExit(Route* route) = 0;
};

} // namespace veloran
