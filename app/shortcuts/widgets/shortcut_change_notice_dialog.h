#pragma once

#include "app/app_export.h"
#include "app/shortcuts/shortcut_update_notice.h"

#include <QList>
#include <QWidget>
#include <qcorotask.h>

namespace veloran {

class OverlayRoute;

// Tells the user, once, which of their own shortcut choices collide with new default
// shortcuts. Closes with true for "Keyboard Shortcuts…", false for "OK".
class VELORAN_APP_EXPORT ShortcutUpdateNoticeDialog : public QWidget
{
    Q_OBJECT

public:
    ShortcutUpdateNoticeDialog(
        QList<ShortcutUpdateNotice> notices, OverlayRoute* route, QWidget* parent);

    // The sentence of one notice.
    static QString describe(const ShortcutUpdateNotice& notice);

    const QList<ShortcutUpdateNotice>& notices() const { return m_notices; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ShortcutUpdateNotice> m_notices;
};

// Shows the notices not shown before, if any, and completes when the dialog has closed.
// "Keyboard Shortcuts…" opens the Keyboard Shortcuts dialog on the sections concerned without
// waiting for it. Completes at once without a shortcuts scope or a navigator.
VELORAN_APP_EXPORT QCoro::Task<> showNewShortcutUpdateNotices(QWidget* context);

} // namespace veloran
