#pragma once

#include "app/app_export.h"
#include "app/widgets/route.h"

#include <QColor>
#include <QEasingCurve>
#include <QRect>
#include <functional>

class QVariantAnimation;

namespace veloran {

class RouteContainer;

// A route drawn on the navigator's overlay layer above the first screen: a full-window
// barrier (a scrim, or transparent) under the route's content. A click on the barrier and
// Escape inside the route pop it while it is the current route and allows it. The content
// fades in and out over the transition.
class VELORAN_APP_EXPORT OverlayRoute : public Route
{
    Q_OBJECT

public:
    ~OverlayRoute() override;

    bool isPopup() const override { return true; }
    bool isModal() const override { return true; }

    QColor barrierColor() const { return m_barrierColor; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    int transitionDurationMs() const { return m_transitionDurationMs; }
    // 0 before the entrance and after the exit, 1 while fully shown.
    qreal animationValue() const { return m_animationValue; }
    // The route's content (null until pushed).
    QWidget* content() const { return m_content; }

signals:
    void animationValueChanged(qreal value);

protected:
    OverlayRoute(QColor barrierColor, bool barrierDismissible, int transitionDurationMs);

    // Builds the content as a child of `parent`; called once, when the route is pushed.
    virtual QWidget* buildContent(QWidget* parent) = 0;
    // Places the content in `area` (the overlay layer's rectangle): by default centred at its
    // size hint, kept 40 from the sides and 24 from the top and bottom.
    virtual void layoutContent(QWidget* content, const QRect& area);
    // Shows the transition's value on the content; by default as its opacity.
    virtual void applyAnimationValue(qreal value);
    // How animationValue() runs from 0 to 1 and back over the transition time.
    virtual QEasingCurve transitionCurve() const { return QEasingCurve::OutCubic; }

private:
    friend class Navigator;
    friend class RouteContainer;

    QWidget* install(QWidget* overlayLayer);
    void animateTo(qreal target, std::function<void()> finished);
    void setAnimationValue(qreal value);

    QColor m_barrierColor;
    bool m_barrierDismissible;
    int m_transitionDurationMs;
    qreal m_animationValue = 0;
    RouteContainer* m_container = nullptr;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace veloran
