/*
 * Gives a route its container, its centred content and its fade. One animation value, from 0 for
 * hidden to 1 for fully shown, drives the content's opacity and is also announced by signal.
 * Navigator calls install once on push, then animateTo(1) to open and animateTo(0) to close.
 */
#include "app/navigation/overlay_route.h"

#include "app/navigation/navigator.h"
#include "app/navigation/route_container.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

namespace veloran {

OverlayRoute::OverlayRoute(QColor barrierColor, bool barrierDismissible, int transitionDurationMs)
    : barrierColor_(barrierColor),
      barrierDismissible_(barrierDismissible),
      transitionDurationMs_(qMax(0, transitionDurationMs))
{
}

OverlayRoute::~OverlayRoute() = default;

QWidget* OverlayRoute::install(QWidget* overlayLayer)
{
    container_ = new RouteContainer(this, overlayLayer);
    container_->setGeometry(overlayLayer->rect());
    content_ = buildContent(container_);
    // The builder may have chosen another parent; the container must own the content so that both
    // are deleted together.
    if (content_)
        content_->setParent(container_);
    container_->relayout();
    applyAnimationValue(animationValue_);
    container_->show();
    return container_;
}

void OverlayRoute::layoutContent(QWidget* content, const QRect& area)
{
    // In an area of 1000 by 700 the bounds are 920 by 652, so content asking for 1200 by 300 gets
    // 920 by 300, centred.
    const QRect bounds = area.adjusted(40, 24, -40, -24);
    QSize size = content->sizeHint().expandedTo(content->minimumSizeHint());
    // The height is asked for the width left after capping, since wrapped text grows taller when
    // narrower.
    if (content->hasHeightForWidth())
        size.setHeight(content->heightForWidth(qMin(size.width(), bounds.width())));
    // In a very small area the bounds turn negative; the last step raises the size to zero.
    size = size.boundedTo(bounds.size()).expandedTo(QSize(0, 0));
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    content->setGeometry(rect);
}

void OverlayRoute::applyAnimationValue(qreal value)
{
    if (!content_)
        return;
    if (value >= 1.0) {
        // No effect at rest: effects repaint the whole content through a pixmap.
        content_->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
}

void OverlayRoute::setAnimationValue(qreal value)
{
    animationValue_ = value;
    applyAnimationValue(value);
    if (container_)
        container_->update();
    emit animationValueChanged(value);
}

void OverlayRoute::animateTo(qreal target, std::function<void()> finished)
{
    // Stopping does not emit finished, so the callback of an interrupted animation is dropped.
    if (animation_) {
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    // Time shrinks with the distance left: with a 200 ms transition, closing from 0.4 takes 80 ms.
    const int duration = int(transitionDurationMs_ * qAbs(target - animationValue_));
    if (duration <= 0) {
        setAnimationValue(target);
        // Still after the current event, so observers hear of the exit after the pop.
        QMetaObject::invokeMethod(this, [finished] { if (finished) finished(); },
                                  Qt::QueuedConnection);
        return;
    }
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(animationValue_);
    animation_->setEndValue(target);
    animation_->setDuration(duration);
    animation_->setEasingCurve(transitionCurve());
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setAnimationValue(value.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this, target, finished] {
        setAnimationValue(target);
        if (finished)
            finished();
    });
    animation_->start();
}

} // namespace veloran
