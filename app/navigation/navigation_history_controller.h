#pragma once

#include "app/app_export.h"

#include <QList>
#include <QObject>

namespace veloran {

// The browser-like history of navigation locations behind the destination Back and Forward:
// never empty, no size limit, starting at the home page. Listeners hear only of changes.
class VELORAN_APP_EXPORT NavigationHistoryController : public QObject
{
    Q_OBJECT

public:
    explicit NavigationHistoryController(QObject* parent = nullptr);

    // Visited locations, oldest first.
    const QList<int>& locations() const { return locations_; }
    int index() const { return index_; }
    int currentLocation() const { return locations_.at(index_); }
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ < locations_.size() - 1; }

    // Nothing for the current location; otherwise drops the entries after the current one
    // and appends the location.
    void navigateTo(int location);
    void goBack();
    void goForward();

signals:
    void changed();

private:
    QList<int> locations_ {0};
    int index_ = 0;
};

} // namespace veloran
