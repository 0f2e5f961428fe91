/*
 * Keeps a queue of messages and shows the front one until its timer, its action or a caller hides
 * it. showMessage() and hideCurrentMessage() both end in showNext(), which does nothing while a
 * message is up, so messages appear in the order they came. The host watches its area for resizes
 * and places itself again, since no layout positions it.
 */
#include "app/widgets/snack_message_host.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/widget_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace veloran {

namespace {

struct SnackHostTag
{
    static constexpr const char* propertyName = "veloran.snackMessageHost";
};
using SnackHostScope = WidgetScope<SnackHostTag, SnackMessageHost>;

constexpr int margin = 16;
constexpr int maxWidth = 640;

} // namespace

SnackMessageHost::SnackMessageHost(QWidget* area, Clock& clock)
    : QWidget(area)
    , m_area(area)
    , m_label(new QLabel(this))
    , m_actionButton(new QPushButton(this))
    , m_timer(clock.createTimer([this] { hideCurrentMessage(); }))
{
    setObjectName(QStringLiteral("snackMessageHost"));
    SnackHostScope::attach(area, this);
    area->installEventFilter(this);

    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    // An address or path in a message can be selected and copied.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
    m_actionButton->setObjectName(QStringLiteral("snackAction"));
    m_actionButton->setProperty("buttonStyle", "text");
    m_actionButton->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_actionButton);

    connect(m_actionButton, &QPushButton::clicked, this, &SnackMessageHost::runAction);
    hide();
}

SnackMessageHost::~SnackMessageHost()
{
    if (m_area) {
        m_area->removeEventFilter(this);
        // Another host may have been attached to the same area since; only this host's own entry
        // is removed.
        if (SnackHostScope::find(m_area) == this)
            SnackHostScope::detach(m_area);
    }
}

SnackMessageHost* SnackMessageHost::maybeOf(const QWidget* context)
{
    return SnackHostScope::find(context);
}

void SnackMessageHost::showMessage(SnackMessage message)
{
    // Queued even when nothing is showing, so that showNext() is the one place where a message
    // becomes current.
    m_waiting.push_back(std::move(message));
    if (!m_showing)
        showNext();
}

void SnackMessageHost::hideCurrentMessage()
{
    if (!m_showing)
        return;
    m_timer->stop();
    m_showing = false;
    // Copied because m_current is cleared before messageHidden() needs the text.
    const QString text = m_current.text;
    m_current = SnackMessage();
    hide();
    // m_showing is already false here, so a listener that calls showMessage() brings up the front
    // of the queue itself, and the showNext() below then returns at once.
    emit messageHidden(text);
    showNext();
}

void SnackMessageHost::clearMessages()
{
    // The queue is emptied first: hideCurrentMessage() ends by showing the next waiting message.
    m_waiting.clear();
    hideCurrentMessage();
}

QString SnackMessageHost::currentText() const
{
    return m_showing ? m_current.text : QString();
}

void SnackMessageHost::showNext()
{
    if (m_showing || m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_showing = true;

    const AppColorScheme& scheme = appThemeOf(this).colorScheme;
    // A style sheet of its own, as the action's: the host changes parents (above a dialog),
    // and a re-polish under the application's style sheet would reset a palette colour.
    m_label->setStyleSheet(
        QStringLiteral("color: %1;").arg(scheme.inverseOnSurface.name(QColor::HexArgb)));
    m_label->setText(m_current.text);
    m_actionButton->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.inversePrimary.name()));
    // A button takes a single & as a shortcut marker, so "Save & close" is passed as "Save &&
    // close" to show one.
    m_actionButton->setText(QString(m_current.actionLabel).replace('&', "&&"));
    m_actionButton->setVisible(!m_current.actionLabel.isEmpty());

    // Above any dialog open over the area, whose scrim would otherwise dim the message.
    if (Navigator* navigator = Navigator::maybeOf(m_area))
        navigator->keepAboveRoutes(this);
    // Placed only after the navigator has had its chance to change the parent, because the
    // position is relative to that parent.
    place();
    show();
    raise();
    // A negative duration counts as 0. A persistent message starts no timer.
    if (!m_current.persistent)
        m_timer->start(std::chrono::milliseconds(qMax(0, m_current.durationMs)));
    emit messageShown(m_current.text);
}

void SnackMessageHost::runAction()
{
    // Copied before hiding, which clears m_current and may already load the next message. The
    // action runs last, so a message it shows joins the end of the queue, or appears at once if
    // nothing else waits.
    std::function<void()> action = m_current.action;
    hideCurrentMessage();
    if (action)
        action();
}

void SnackMessageHost::place()
{
    if (!m_area)
        return;
    const int available = m_area->width() - 2 * margin;
    // An area 800 wide offers 768, so the width is capped at 640 and x is 80; one 400 wide gives
    // 368 and x is 16. An area narrower than both margins gives 0, not a negative width.
    const int width = qMax(0, qMin(maxWidth, available));
    const int height = qMax(48, layout()->totalHeightForWidth(width));
    // Under another parent, the area's offset from that parent is found by mapping both origins to
    // the window.
    const QPoint origin = parentWidget() && parentWidget() != m_area
        ? m_area->mapTo(window(), QPoint(0, 0)) - parentWidget()->mapTo(window(), QPoint(0, 0))
        : QPoint(0, 0);
    setGeometry(
        QRect((m_area->width() - width) / 2, m_area->height() - margin - height, width, height)
            .translated(origin));
}

bool SnackMessageHost::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden host needs no placing, as showNext() does it before showing.
    if (watched == m_area && event->type() == QEvent::Resize && m_showing)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackMessageHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, appThemeOf(this).colorScheme.inverseSurface);
}

} // namespace veloran
