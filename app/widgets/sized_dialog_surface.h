#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace veloran {

// The panel of a large dialog (Keyboard Shortcuts, About): the high surface-container colour
// with rounded corners, or square when it fills the window.
class VELORAN_APP_EXPORT SizedDialogSurface : public QWidget
{
    Q_OBJECT

public:
    explicit SizedDialogSurface(QWidget* parent = nullptr);

    bool isFullScreen() const { return m_fullScreen; }
    // Called by the route whenever the window's size places the dialog anew; `area` is the
    // window's size.
    virtual void placed(const QSize& area, bool fullScreen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_fullScreen = false;
};

} // namespace veloran
