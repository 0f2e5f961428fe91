#include "host/channels/app_menu_channel.h"

#include "host/channels/menu_key_equivalent.h"

#include <QAction>
#include <QCborArray>
#include <QCborMap>
#include <QMenu>
#include <QMenuBar>

namespace veloran {

const QString AppMenuChannel::channelName = QStringLiteral("veloran/app_menu");
const QString AppMenuChannel::settingsItemName = QStringLiteral("showSettings");

AppMenuChannel::AppMenuChannel(QMenuBar* mainMenu)
    : m_mainMenu(mainMenu)
{ }

AppMenuChannel::~AppMenuChannel()
{
    // The handler refers to this object; the messenger may outlive it.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void AppMenuChannel::registerWith(BinaryMessenger* messenger)
{
    m_channel.emplace(channelName, messenger);
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<MethodResult> AppMenuChannel::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("setSettingsShortcut"))
        co_return MethodResult::notImplemented();

    // Anything missing or of the wrong type counts as empty.
    const QCborMap arguments = call.arguments.isMap() ? call.arguments.toMap() : QCborMap();
    const QCborValue keyValue = arguments.value(QStringLiteral("keyEquivalent"));
    const QString keyEquivalent = keyValue.isString() ? keyValue.toString() : QString();
    QStringList modifiers;
    const QCborValue modifierValue = arguments.value(QStringLiteral("modifiers"));
    if (modifierValue.isArray()) {
        for (const QCborValue& modifier : modifierValue.toArray()) {
            if (modifier.isString())
                modifiers.append(modifier.toString());
        }
    }
    setSettingsShortcut(keyEquivalent, modifiers);
    co_return MethodResult::success();
}

QAction* AppMenuChannel::settingsItem() const
{
    if (!m_mainMenu)
        return nullptr;
    const QList<QAction*> menus = m_mainMenu->actions();
    if (menus.isEmpty() || !menus.front()->menu())
        return nullptr;
    for (QAction* item : menus.front()->menu()->actions()) {
        if (item->objectName() == settingsItemName)
            return item;
    }
    return nullptr;
}

void AppMenuChannel::setSettingsShortcut(const QString& keyEquivalent, const QStringList& modifiers)
{
    if (QAction* item = settingsItem())
        setDisplayedShortcut(item, keySequenceForMenuKeyEquivalent(keyEquivalent, modifiers));
}

QKeySequence AppMenuChannel::displayedShortcut(const QAction* item)
{
    return item->shortcut();
}

void AppMenuChannel::setDisplayedShortcut(QAction* item, const QKeySequence& shortcut)
{
    // Settings is not a repeatable action: holding the keys opens it once.
    item->setAutoRepeat(false);
    item->setShortcut(shortcut);
    // The menu writes the keys as the application's labels do: the desktop's words, Super for
    // the Meta key (a text after a tab is what the menu shows for the keys).
    QString text = item->text();
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0)
        text.truncate(tab);
    if (!shortcut.isEmpty())
        text += QLatin1Char('\t')
            + shortcut.toString(QKeySequence::NativeText)
                  .replace(QStringLiteral("Meta+"), QStringLiteral("Super+"));
    item->setText(text);
}

} // namespace veloran
