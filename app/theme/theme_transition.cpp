/*
 * Fades from an old look to a new one. A picture of the host widget is laid over it as a child
 * widget and drawn at an opacity that the animation runs from 1 to 0, while the host beneath
 * already shows the new look. When the animation finishes, the cover is hidden and its picture
 * dropped.
 */
#include "app/theme/theme_transition.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace veloran {

namespace {

// The old look, drawn at the transition's opacity.
class TransitionCover : public QWidget
{
public:
    TransitionCover(const QVariantAnimation* animation, QWidget* parent)
        : QWidget(parent)
        , animation_(animation)
    {
        setObjectName(QStringLiteral("themeTransitionCover"));
        // Clicks go through to the widgets beneath, so the host stays usable during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void setPicture(QPixmap picture)
    {
        picture_ = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture_.isNull())
            return;
        QPainter painter(this);
        // The opacity is read from the animation at each paint, so the cover keeps no copy that
        // could fall out of step.
        painter.setOpacity(animation_->currentValue().toReal());
        painter.drawPixmap(0, 0, picture_);
    }

private:
    const QVariantAnimation* animation_;
    QPixmap picture_;
};

} // namespace

ThemeTransition::ThemeTransition(QWidget* host)
    : QObject(host)
    , host_(host)
    , animation_(new QVariantAnimation(this))
{
    cover_ = new TransitionCover(animation_, host);
    animation_->setStartValue(1.0);
    animation_->setEndValue(0.0);
    animation_->setDuration(durationMs);
    animation_->setEasingCurve(QEasingCurve::Linear);
    // With the cover as context, the connection ends when the cover is destroyed.
    connect(animation_, &QVariantAnimation::valueChanged, cover_, [this] { cover_->update(); });
    connect(animation_, &QVariantAnimation::finished, this, &ThemeTransition::finish);
    host->installEventFilter(this);
}

ThemeTransition::~ThemeTransition() = default;

// Must be called before the new theme is applied, since it pictures the host as it looks at that
// moment. A hidden or empty host gets no transition.
void ThemeTransition::begin()
{
    if (!host_ || !host_->isVisible() || host_->size().isEmpty())
        return;
    // Stopping early does not emit finished, so the cover stays visible for the grab. It is also
    // needed for the restart, as start() does nothing on a running animation.
    animation_->stop();
    // Taken with the cover on top: a transition still running is pictured as it looks now.
    QPixmap picture = host_->grab();
    static_cast<TransitionCover*>(cover_)->setPicture(std::move(picture));
    cover_->setGeometry(host_->rect());
    cover_->raise();
    cover_->show();
    animation_->start();
}

bool ThemeTransition::isRunning() const
{
    return animation_->state() != QAbstractAnimation::Stopped;
}

qreal ThemeTransition::coverOpacity() const
{
    return cover_->isVisible() ? animation_->currentValue().toReal() : 0.0;
}

void ThemeTransition::finish()
{
    cover_->hide();
    // Frees a picture as large as the host.
    static_cast<TransitionCover*>(cover_)->setPicture(QPixmap());
}

// Moving the time to the full duration ends the animation, which emits finished and so runs
// finish(). Events are watched but not consumed.
bool ThemeTransition::eventFilter(QObject* watched, QEvent* event)
{
    // A resized window no longer matches the picture: show the new look at once.
    if (watched == host_ && event->type() == QEvent::Resize && isRunning())
        animation_->setCurrentTime(durationMs);
    return false;
}

} // namespace veloran
