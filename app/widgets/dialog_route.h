#pragma once

#include "app/app_export.h"
#include "app/widgets/overlay_route.h"

#include <functional>

namespace veloran {

// A dialog: its content centred over a scrim that dims the window.
class VELORAN_APP_EXPORT DialogRoute : public OverlayRoute
{
    Q_OBJECT

public:
    // Builds the dialog's content as a child of `parent`.
    using ContentBuilder = std::function<QWidget*(DialogRoute* route, QWidget* parent)>;

    static constexpr int transitionMs = 150;

    explicit DialogRoute(ContentBuilder builder, bool barrierDismissible = true);

protected:
    QWidget* buildContent(QWidget* parent) override;

private:
    ContentBuilder m_builder;
};

} // namespace veloran
