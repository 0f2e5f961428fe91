#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QObject>

namespace veloran {

// The browser-like history of navigation locations behind the destination Back and Forward:
// never empty, no size limit, starting at the home page. Listeners hear only of changes.
class VELORAN_APP_CORE_EXPORT NavigationHistoryController : public QObject
{
    Q_OBJECT

public:
    explicit NavigationHistoryController(QObject* parent = nullptr);

    // Visited locations, oldest first.
    const QList<int>& locations() const { return m_locations; }
    int index() const { return m_index; }
    int currentLocation() const { return m_locations.at(m_index); }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index < m_locations.size() - 1; }

    // Nothing for the current location; otherwise drops the entries after the current one
    // and appends the location.
    void navigateTo(int location);
    void goBack();
    void goForward();

signals:
    void changed();

private:
    QList<int> m_locations {0};
    int m_index = 0;
};

} // namespace veloran
