#pragma once

#include <QString>

namespace veloran {

// What a web panel of the hub is built from.
struct ResourcesWebViewPanelArguments
{
    int destination = 100; // web location
    int generation = 0;
    QString url;
    QString unavailableTitle;
    QString unavailableDescription;
    bool isActive = false;
    // Whether the page's message about media left playing offers "Go Back" (someone returns
    // to the page when the page asks for it).
    bool offersReturnToPage = false;
    QString mediaLabel;
};

} // namespace veloran
