#pragma once

#include "app/app_export.h"
#include "app/widgets/overlay_route.h"

#include <QRect>
#include <functional>

namespace veloran {

class SizedDialogSurface;

// Where a large dialog goes in a window area: 760 × 680 centred, kept 40 from the sides and
// 24 from the top and bottom, while the area is at least 600 × 600; otherwise the whole area.
struct SizedDialogPlacement
{
    QRect rect;
    bool fullScreen = false;
};
VELORAN_APP_EXPORT SizedDialogPlacement placeSizedDialog(const QRect& area);

// The route of the large dialogs (Keyboard Shortcuts, About), one sizing rule for all: see
// placeSizedDialog. A dialog that opens full-screen opens without fade.
class VELORAN_APP_EXPORT SizedDialogRoute : public OverlayRoute
{
    Q_OBJECT

public:
    static constexpr int dialogWidth = 760;
    static constexpr int dialogHeight = 680;
    // Below this width or height the dialog fills the window.
    static constexpr int fullScreenBelow = 600;
    static constexpr int transitionMs = 150;

    using SurfaceBuilder
        = std::function<SizedDialogSurface*(SizedDialogRoute* route, QWidget* parent)>;

    // `windowSize`: the navigator's size at opening, which decides the fade.
    SizedDialogRoute(const QSize& windowSize, SurfaceBuilder builder);

protected:
    QWidget* buildContent(QWidget* parent) override;
    void layoutContent(QWidget* content, const QRect& area) override;

private:
    SurfaceBuilder m_builder;
};

} // namespace veloran
