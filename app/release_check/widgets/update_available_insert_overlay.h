#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace veloran {

class ScopedUpdateAvailableInsert;

// The shell's app bar with the release banner hanging over it, centred, its top at
// `topInset`. Takes the app bar's preferred size.
class VELORAN_APP_EXPORT UpdateAvailableInsertOverlay : public QWidget
{
    Q_OBJECT
public:
    UpdateAvailableInsertOverlay(QWidget* appBar, int topInset = 0, QWidget* parent = nullptr);

    QWidget* appBar() const { return m_appBar; }
    ScopedUpdateAvailableInsert* banner() const { return m_banner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeBanner();

    QPointer<QWidget> m_appBar;
    ScopedUpdateAvailableInsert* m_banner;
    int m_topInset;
};

} // namespace veloran
