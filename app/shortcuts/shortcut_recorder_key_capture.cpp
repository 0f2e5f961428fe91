#include "app/shortcuts/shortcut_recorder_key_capture.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace veloran {

ShortcutRecorderKeyCapture::ShortcutRecorderKeyCapture(
    std::function<bool()> isActive, std::function<void(QKeyEvent*)> onKeyPress, QObject* parent)
    : QObject(parent)
    , m_isActive(std::move(isActive))
    , m_onKeyPress(std::move(onKeyPress))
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
    if (!watched->isWindowType() || !m_isActive || !m_isActive())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    keyEvent->accept();
    if (type == QEvent::KeyPress && m_onKeyPress)
        m_onKeyPress(keyEvent);
    return true;
}

} // namespace veloran
