#pragma once

#include "app/app_core_export.h"
#include "app/reader/pdf_navigation_history.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class Clock;
class ClockTimer;
class PdfViewerController;
class PdfViewerControllerHolding;

// Feeds a document's page history from its viewer and drives Back and Forward. A page is
// recorded at once when a navigation announces that it has settled, otherwise `debounce`
// after the viewer's last change, so scrolling through many pages records only the page
// where the user stopped. The holder (and the clock) must outlive the tracker.
class VELORAN_APP_CORE_EXPORT PdfToolbarHistoryTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDebounce {250};

    // `onChanged` runs when the history changed through the tracker (not when
    // recordPendingPage takes a pending record early).
    PdfToolbarHistoryTracker(PdfViewerControllerHolding* holder, std::function<void()> onChanged,
        std::chrono::milliseconds debounce = defaultDebounce, PdfNavigationHistory history = {},
        Clock* clock = nullptr, QObject* parent = nullptr);
    ~PdfToolbarHistoryTracker() override;

    // Starts following the holder's viewer and its page-settled announcements.
    void attach();
    // Cancels a pending record and stops following; safe to call twice.
    void dispose();

    const PdfNavigationHistory& history() const { return m_history; }

    // Records the viewer's current page when it is ready and has one.
    bool recordCurrentPage();
    // What the recorded history allows; a page still inside the debounce is not in it yet
    // (recordPendingPage takes it).
    bool canGoBack() const;
    bool canGoForward() const;
    // Go to the neighbouring entry through the holder's one-at-a-time navigation (dropped
    // while another navigation runs); nothing when there is none or the viewer is not ready.
    // Both record a pending page first, so they start from the page being shown.
    QCoro::Task<> goBack();
    QCoro::Task<> goForward();

    void handlePageSettled();
    // Records a pending page at once, without running onChanged: for whoever is about to
    // decide on Back or Forward from the page being shown.
    void recordPendingPage();

private:
    void scheduleSync();
    PdfViewerController* activeController() const;
    QCoro::Task<> goToRecordedPage(std::optional<int> page);
    static QCoro::Task<> goToRecordedPageStep(QPointer<PdfToolbarHistoryTracker> tracker,
        PdfViewerControllerHolding* holder, QPointer<PdfViewerController> controller, int page);

    PdfViewerControllerHolding* m_holder;
    std::function<void()> m_onChanged;
    std::chrono::milliseconds m_debounce;
    PdfNavigationHistory m_history;
    QPointer<PdfViewerController> m_controller; // while attached
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_pageSettledConnection;
    std::unique_ptr<ClockTimer> m_pendingTimer;
};

} // namespace veloran
