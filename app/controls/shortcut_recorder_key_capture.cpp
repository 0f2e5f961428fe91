#include "app/controls/shortcut_recorder_key_capture.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace veloran {

ShortcutRecorderKeyCapture::ShortcutRecorderKeyCapture(
    std::function<bool()> isActive, std::function<void(QKeyEvent*)> onKeyPress, QObject* parent)
    : QObject(parent)
    , isActive_(std::move(isActive))
    , onKeyPress_(std::move(onKeyPress))
{
    // Installed after the dispatcher, so asked before it.
    QCoreApplication::instance()->installEventFilter(this);
}

ShortcutRecorderKeyCapture::~ShortcutRecorderKeyCapture()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ShortcutRecorderKeyCapture::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // Key events reach their window before the focused widget; taking them there sees each
    // once.
    if (!watched->isWindowType() || !isActive_ || !isActive_())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    keyEvent->accept();
    if (type == QEvent::KeyPress && onKeyPress_)
        onKeyPress_(keyEvent);
    return true;
}

} // namespace veloran
