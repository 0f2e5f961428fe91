#pragma once

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/host_export.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QAction;
class QMenuBar;

namespace veloran {

class BinaryMessenger;

// The "veloran/app_menu" channel: the application sets the Settings item's shortcut, and
// the host's menu actions send "showAbout", "showSettings" and "showUserManual".
//
// The Settings item holds the shortcut as its own, so the keys reach "showSettings" also
// while a dialog or popover keeps the application's handlers from answering. It never runs
// twice: when the application's dispatcher handles the keys it claims them before any
// shortcut is matched (QEvent::ShortcutOverride), and the item then stays quiet.
class VELORAN_HOST_EXPORT AppMenuChannel
{
public:
    static const QString channelName;
    // The object name that marks the Settings item in the application menu.
    static const QString settingsItemName;

    // `mainMenu` is searched on every change: its first menu is the application menu, and
    // the first item there named settingsItemName is the Settings item.
    explicit AppMenuChannel(QMenuBar* mainMenu);
    ~AppMenuChannel();
    AppMenuChannel(const AppMenuChannel&) = delete;
    AppMenuChannel& operator=(const AppMenuChannel&) = delete;

    void registerWith(BinaryMessenger* messenger);
    // Null until registered.
    MethodChannel* channel() { return m_channel ? &*m_channel : nullptr; }

    // Never fails; without an application menu or a Settings item nothing changes.
    void setSettingsShortcut(const QString& keyEquivalent, const QStringList& modifiers);

    // The shortcut an item shows and answers (empty when none).
    static QKeySequence displayedShortcut(const QAction* item);
    static void setDisplayedShortcut(QAction* item, const QKeySequence& shortcut);

private:
    QCoro::Task<MethodResult> handleCall(MethodCall call);
    QAction* settingsItem() const;

    QPointer<QMenuBar> m_mainMenu;
    std::optional<MethodChannel> m_channel;
};

} // namespace veloran
