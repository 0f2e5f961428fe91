/*
 * Grabs the host's current look into a cover widget and drives the cover's opacity from 1 to 0
 * with one animation. begin() must run while the old theme is still drawn, as the picture is taken
 * there. Both the normal end and a resize of the host go through finish(), which hides the cover.
 */
#include "app/widgets/theme_transition.h"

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
        , m_animation(animation)
    {
        setObjectName(QStringLiteral("themeTransitionCover"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void setPicture(QPixmap picture)
    {
        m_picture = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        // Opacity follows the time left: 50 ms into the 200 it is 0.75.
        painter.setOpacity(m_animation->currentValue().toReal());
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    const QVariantAnimation* m_animation;
    QPixmap m_picture;
};

} // namespace

ThemeTransition::ThemeTransition(QWidget* host)
    : QObject(host)
    , m_host(host)
    , m_animation(new QVariantAnimation(this))
{
    // Created here and not in the initializer list: m_cover is declared before m_animation, so it
    // would be given a pointer not yet set.
    m_cover = new TransitionCover(m_animation, host);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, m_cover, [this] { m_cover->update(); });
    connect(m_animation, &QVariantAnimation::finished, this, &ThemeTransition::finish);
    host->installEventFilter(this);
}

ThemeTransition::~ThemeTransition() = default;

void ThemeTransition::begin()
{
    if (!m_host || !m_host->isVisible() || m_host->size().isEmpty())
        return;
    // Stopping early does not emit finished(), so the cover stays up for the grab below.
    m_animation->stop();
    // Taken with the cover on top: a transition still running is pictured as it looks now.
    QPixmap picture = m_host->grab();
    static_cast<TransitionCover*>(m_cover)->setPicture(std::move(picture));
    m_cover->setGeometry(m_host->rect());
    m_cover->raise();
    m_cover->show();
    m_animation->start();
}

bool ThemeTransition::isRunning() const
{
    return m_animation->state() != QAbstractAnimation::Stopped;
}

void ThemeTransition::finish()
{
    m_cover->hide();
    // Frees the window-sized picture between transitions.
    static_cast<TransitionCover*>(m_cover)->setPicture(QPixmap());
}

// Jumping to the end time stops the animation and emits finished(), which runs finish(). The event
// itself still reaches the host.
bool ThemeTransition::eventFilter(QObject* watched, QEvent* event)
{
    // A resized window no longer matches the picture: show the new look at once.
    if (watched == m_host && event->type() == QEvent::Resize && isRunning())
        m_animation->setCurrentTime(durationMs);
    return false;
}

} // namespace veloran
