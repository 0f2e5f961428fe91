#pragma once

#include "app/app_export.h"

#include <QElapsedTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace veloran {

// An indeterminate circular progress indicator: an arc turning once a second, in the
// primary colour, ticking only while shown.
class VELORAN_APP_EXPORT CircularProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit CircularProgressIndicator(QWidget* parent);

    // Repaints at most once per `interval` (0: on every animation frame). Over a web view each
    // repaint makes the window draw the view again.
    void setFrameInterval(std::chrono::milliseconds interval) { m_frameInterval = interval; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void step();

    QVariantAnimation m_turn;
    std::chrono::milliseconds m_frameInterval {0};
    QElapsedTimer m_sinceRepaint;
};

} // namespace veloran
