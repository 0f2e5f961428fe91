/*
 * Shows short messages one at a time over the bottom of a widget area. showMessage queues,
 * showNext moves the front of the queue into current_, and hideCurrentMessage, reached by the
 * timer, the action button or a caller, clears it and calls showNext again. showing_ guards both
 * ends, so a waiting message comes up after the current one is hidden. The host attaches itself to
 * its area, where maybeOf looks it up.
 */
#include "app/controls/snack_message_host.h"

#include "app/theme/app_theme.h"
#include "app/theme/typography.h"
#include "app/util/widget_scope.h"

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

SnackMessageHost::SnackMessageHost(QWidget* area)
    : QWidget(area), area_(area), label_(new QLabel(this)), actionButton_(new QPushButton(this))
{
    setObjectName(QStringLiteral("snackMessageHost"));
    SnackHostScope::attach(area, this);
    area->installEventFilter(this);

    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
    actionButton_->setObjectName(QStringLiteral("snackAction"));
    actionButton_->setProperty("buttonStyle", "text");
    actionButton_->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    layout->addWidget(label_, 1);
    layout->addWidget(actionButton_);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackMessageHost::hideCurrentMessage);
    connect(actionButton_, &QPushButton::clicked, this, &SnackMessageHost::runAction);
    // An explicit hide keeps Qt from showing this child together with its area.
    hide();
}

SnackMessageHost::~SnackMessageHost()
{
    if (area_) {
        area_->removeEventFilter(this);
        // Another host may have been attached to the area since; its entry must stay.
        if (SnackHostScope::find(area_) == this)
            SnackHostScope::detach(area_);
    }
}

SnackMessageHost* SnackMessageHost::maybeOf(const QWidget* context)
{
    return SnackHostScope::find(context);
}

void SnackMessageHost::showMessage(SnackMessage message)
{
    waiting_.push_back(std::move(message));
    if (!showing_)
        showNext();
}

void SnackMessageHost::hideCurrentMessage()
{
    if (!showing_)
        return;
    timer_.stop();
    // The state is cleared before the signal, so a slot may call showMessage at once; the showNext
    // below then finds showing_ set and returns.
    showing_ = false;
    const QString text = current_.text;
    current_ = SnackMessage();
    hide();
    emit messageHidden(text);
    showNext();
}

void SnackMessageHost::clearMessages()
{
    // Emptied first, or hiding the current message would bring up the next one.
    waiting_.clear();
    hideCurrentMessage();
}

QString SnackMessageHost::currentText() const
{
    return showing_ ? current_.text : QString();
}

void SnackMessageHost::showNext()
{
    if (showing_ || waiting_.empty())
        return;
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    showing_ = true;

    const AppColorScheme& scheme = appThemeOf(this).colorScheme;
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, scheme.inverseOnSurface);
    label_->setPalette(palette);
    label_->setText(current_.text);
    actionButton_->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.inversePrimary.name()));
    // A single ampersand would be taken as a button mnemonic.
    actionButton_->setText(QString(current_.actionLabel).replace('&', "&&"));
    actionButton_->setVisible(!current_.actionLabel.isEmpty());

    place();
    show();
    raise();
    // A persistent message stays until the action or a caller hides it; a negative duration counts
    // as 0.
    if (!current_.persistent)
        timer_.start(qMax(0, current_.durationMs));
    emit messageShown(current_.text);
}

void SnackMessageHost::runAction()
{
    // Copied out first, because hideCurrentMessage resets current_. The action runs when the next
    // waiting message, if there is one, is already up.
    std::function<void()> action = current_.action;
    hideCurrentMessage();
    if (action)
        action();
}

void SnackMessageHost::place()
{
    if (!area_)
        return;
    const int available = area_->width() - 2 * margin;
    const int width = qMax(0, qMin(maxWidth, available));
    // An area 800 by 600 gives a width of 640 at x 80; at the least height of 48 the message sits
    // at y 536.
    const int height = qMax(48, layout()->totalHeightForWidth(width));
    setGeometry((area_->width() - width) / 2, area_->height() - margin - height, width, height);
}

bool SnackMessageHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_ && event->type() == QEvent::Resize && showing_)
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
