#pragma once

#include "app/app_core_export.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace veloran {

class NavigationHistoryController;

// Counts for each web page (locations 100-105) how often the user left it, so that the shell
// can drop a departed page's report and ignore the late ones it still sends.
class VELORAN_APP_CORE_EXPORT WebViewNavigationGenerationTracker : public QObject
{
    Q_OBJECT

public:
    explicit WebViewNavigationGenerationTracker(int initialLocation, QObject* parent = nullptr);
    ~WebViewNavigationGenerationTracker() override;

    static const std::set<int>& webViewDestinations();
    static bool isWebViewDestinationIndex(int location);

    // Follows the history (detaching first); `onWebViewLeft` hears of every web page left
    // through a history change.
    void attach(NavigationHistoryController* controller, std::function<void(int)> onWebViewLeft);
    void detach();

    const std::map<int, int>& generations() const { return m_generations; }
    int generationFor(int location) const;
    std::optional<int> effectiveActiveDestination() const { return m_effectiveActiveDestination; }

    // The web location that was left (its generation raised), or none.
    std::optional<int> handleActiveDestinationChanged(int location);
    std::optional<int> handleEffectiveActiveDestinationChanged(std::optional<int> location);

private:
    void handleControllerChanged();
    std::optional<int> leave(std::optional<int> previous);

    std::map<int, int> m_generations;
    int m_activeDestination;
    std::optional<int> m_effectiveActiveDestination;
    QPointer<NavigationHistoryController> m_controller;
    QMetaObject::Connection m_connection;
    std::function<void(int)> m_onWebViewLeft;
};

} // namespace veloran
