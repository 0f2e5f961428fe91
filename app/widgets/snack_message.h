#pragma once

#include <QString>
#include <functional>

namespace veloran {

// A short message at the bottom of a page, with an optional action.
struct SnackMessage
{
    QString text;
    // The action's button; none without a label.
    QString actionLabel;
    std::function<void()> action;
    int durationMs = 4000;
    // A persistent message stays until it is hidden or its action runs.
    bool persistent = false;
};

} // namespace veloran
