#pragma once

#include "app/app_core_export.h"

#include <QObject>
#include <functional>

class QKeyEvent;

namespace veloran {

// Takes every key event of the application while `isActive` answers true, before the action
// dispatcher sees it, and hands key presses to `onKeyPress`. Shortcut entry needs this: the
// combination being entered must not also run the action it is bound to.
class VELORAN_APP_CORE_EXPORT ShortcutRecorderKeyCapture : public QObject
{
    Q_OBJECT

public:
    ShortcutRecorderKeyCapture(std::function<bool()> isActive,
        std::function<void(QKeyEvent*)> onKeyPress, QObject* parent);
    ~ShortcutRecorderKeyCapture() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_isActive;
    std::function<void(QKeyEvent*)> m_onKeyPress;
};

} // namespace veloran
