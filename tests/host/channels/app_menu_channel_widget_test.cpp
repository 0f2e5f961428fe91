/*
 * Checks how the host's end of the application menu channel turns a key and a list of modifier
 * names into the shortcut of a menu item. The fixture builds a menu bar in which two items bear
 * the settings name and registers the channel at one end of a messenger pair. Its call helper
 * sends from the other end and waits for the reply. The tests then read the outcome from the
 * QAction itself, by its text, shortcuts and auto-repeat. The last test does without the fixture
 * because it needs a channel that is not registered yet.
 */
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "host/channels/app_menu_channel.h"
#include "support/await.h"

#include <QAction>
#include <QCborArray>
#include <QCborMap>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

// An undefined value leaves its key out of the map, which is how a case expresses a missing
// argument. A null value would still be inserted, so missing and null stay distinct.
QCborMap shortcutArguments(const QCborValue& keyEquivalent, const QCborValue& modifiers)
{
    QCborMap map;
    if (!keyEquivalent.isUndefined())
        map.insert(QStringLiteral("keyEquivalent"), keyEquivalent);
    if (!modifiers.isUndefined())
        map.insert(QStringLiteral("modifiers"), modifiers);
    return map;
}

// The channel is declared last and so destroyed first, while the menu bar it points to and the
// messenger it is registered with still exist.
class AppMenuChannelTest : public ::testing::Test
{
protected:
    AppMenuChannelTest()
    {
        auto pair = BinaryMessenger::createPair();
        hostEnd = std::move(pair.first);
        appEnd = std::move(pair.second);
        QMenu* appMenu = menuBar.addMenu(QStringLiteral("Veloran"));
        about = appMenu->addAction(QStringLiteral("About Veloran"));
        settings = appMenu->addAction(QStringLiteral("Settings…"));
        settings->setObjectName(AppMenuChannel::settingsItemName);
        // A second item under the same object name shows that the lookup stops at the first match.
        laterSettings = appMenu->addAction(QStringLiteral("Second"));
        laterSettings->setObjectName(AppMenuChannel::settingsItemName);
        channel.registerWith(hostEnd.get());
    }

    // Sends from the application's end, so each call passes through the messenger and the
    // registered handler rather than calling the channel object directly.
    MethodResult call(const QString& method, const QCborValue& arguments)
    {
        return awaitTask(MethodChannel(AppMenuChannel::channelName, appEnd.get())
                             .invokeMethod(method, arguments));
    }

    std::unique_ptr<BinaryMessenger> hostEnd;
    std::unique_ptr<BinaryMessenger> appEnd;
    QMenuBar menuBar;
    QAction* about = nullptr;
    QAction* settings = nullptr;
    QAction* laterSettings = nullptr;
    AppMenuChannel channel {&menuBar};
};

} // namespace

TEST_F(AppMenuChannelTest, SetSettingsShortcutCoercesItsArguments)
{
    const QCborValue absent(QCborValue::Undefined);
    struct Case
    {
        const char* name;
        QCborValue arguments;
        QKeySequence expected;
    };
    // The private-use characters stand for keys without a printable character: U+F702 is the left
    // arrow, and U+F708 lies four after U+F704, which is F1, so it gives F5. In the mixed list
    // "option" alone survives, giving Alt+K. The number 44 is not read as a character code, so it
    // counts as no key, and without a key the modifiers have no effect.
    const Case cases[] = {
        {"command comma", shortcutArguments(",", QCborArray {"command"}),
            QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"arrow", shortcutArguments(QString(QChar(0xF702)), QCborArray {"command", "shift"}),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
        {"function key", shortcutArguments(QString(QChar(0xF708)), QCborArray {}),
            QKeySequence(Qt::Key_F5)},
        {"unknown and mistyped modifiers ignored",
            shortcutArguments("k", QCborArray {"option", "super", 7, QCborValue()}),
            QKeySequence(Qt::ALT | Qt::Key_K)},
        {"modifiers not a list", shortcutArguments("k", QStringLiteral("command")),
            QKeySequence(Qt::Key_K)},
        {"modifiers missing", shortcutArguments("k", absent), QKeySequence(Qt::Key_K)},
        {"key mistyped", shortcutArguments(44, QCborArray {"command"}), QKeySequence()},
        {"key missing", shortcutArguments(absent, QCborArray {"command"}), QKeySequence()},
        {"empty clears", shortcutArguments("", QCborArray {}), QKeySequence()},
        {"not a map", QCborArray {",", QCborArray {"command"}}, QKeySequence()},
        {"null", QCborValue(QCborValue::Null), QKeySequence()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a shortcut so that clearing is visible.
        AppMenuChannel::setDisplayedShortcut(settings, QKeySequence(Qt::CTRL | Qt::Key_P));
        const MethodResult result = call(QStringLiteral("setSettingsShortcut"), c.arguments);
        // Malformed arguments are not an error on this channel: they clear the shortcut and still
        // get a success reply with null.
        ASSERT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value().isNull());
        EXPECT_EQ(AppMenuChannel::displayedShortcut(settings), c.expected);
        // The label has to survive each change, since the displayed shortcut is written behind it
        // in the same text.
        EXPECT_TRUE(settings->text().startsWith(QStringLiteral("Settings…")));
    }
    // Only the first Settings item is touched; the other items keep their text.
    EXPECT_EQ(laterSettings->text(), QStringLiteral("Second"));
    EXPECT_EQ(about->text(), QStringLiteral("About Veloran"));
}

TEST_F(AppMenuChannelTest, ShortcutIsTheItemsOwnAndDoesNotRepeat)
{
    call(QStringLiteral("setSettingsShortcut"), shortcutArguments(",", QCborArray {"command"}));
    // The item answers the keys itself when the application's dispatcher leaves them.
    EXPECT_EQ(settings->shortcuts(), QList<QKeySequence> {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    EXPECT_FALSE(settings->autoRepeat());
    // The shown keys follow the label after a tab, which Qt menus draw as a separate shortcut
    // column. Clearing must take the tab away as well, as the last check shows.
    EXPECT_EQ(settings->text(), QStringLiteral("Settings…\tCtrl+,"));
    call(QStringLiteral("setSettingsShortcut"), shortcutArguments("", QCborArray {}));
    EXPECT_TRUE(settings->shortcuts().isEmpty());
    EXPECT_EQ(settings->text(), QStringLiteral("Settings…"));
}

// The menu writes the keys in the words of the application's own labels.
TEST_F(AppMenuChannelTest, TheMenuWritesKeysAsTheApplicationDoes)
{
    struct Case
    {
        QCborArray modifiers;
        const char* shown;
    };
    // "command" is shown as Ctrl and "control" as Super. The shown order is fixed and does not
    // follow the list: "command" comes first in the third case, yet Super is written before Ctrl.
    const Case cases[] = {
        {{"command"}, "Settings…\tCtrl+,"},
        {{"control"}, "Settings…\tSuper+,"},
        {{"command", "control", "option", "shift"}, "Settings…\tSuper+Ctrl+Alt+Shift+,"},
    };
    for (const Case& c : cases) {
        call(QStringLiteral("setSettingsShortcut"), shortcutArguments(",", c.modifiers));
        EXPECT_EQ(settings->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(AppMenuChannelTest, UnknownMethodIsNotImplemented)
{
    // Method names are matched exactly, including case. "showSettings" belongs to the opposite
    // direction, from host to application, so the host does not answer it.
    for (const char* method : {"showSettings", "setsettingsshortcut", ""}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(
            call(QString::fromLatin1(method), shortcutArguments(",", QCborArray {"command"}))
                .isNotImplemented());
    }
    EXPECT_EQ(settings->text(), QStringLiteral("Settings…"));
}

TEST_F(AppMenuChannelTest, WithoutSettingsItemOrMenuNothingChangesAndRepliesNull)
{
    // The item is found by its object name, so renaming both leaves the menu in place but nothing
    // to change.
    settings->setObjectName(QStringLiteral("renamed"));
    laterSettings->setObjectName(QStringLiteral("renamed"));
    MethodResult result = call(
        QStringLiteral("setSettingsShortcut"), shortcutArguments(",", QCborArray {"command"}));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().isNull());
    EXPECT_EQ(settings->text(), QStringLiteral("Settings…"));

    // Now the bar has no menu either, and the lookup must cope with an empty bar.
    menuBar.clear();
    result = call(QStringLiteral("setSettingsShortcut"), shortcutArguments(",", QCborArray {}));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_TRUE(result.value().isNull());
}

TEST(AppMenuChannel, ChannelExistsOnlyOnceRegistered)
{
    auto [hostEnd, appEnd] = BinaryMessenger::createPair();
    QMenuBar menuBar;
    AppMenuChannel channel(&menuBar);
    // A null channel() is how other code can tell that nothing can be sent yet; registerWith
    // creates the channel and installs its handler in one step.
    EXPECT_EQ(channel.channel(), nullptr);
    EXPECT_FALSE(hostEnd->hasMessageHandler(AppMenuChannel::channelName));
    channel.registerWith(hostEnd.get());
    ASSERT_NE(channel.channel(), nullptr);
    EXPECT_EQ(channel.channel()->name(), QStringLiteral("veloran/app_menu"));
    EXPECT_TRUE(hostEnd->hasMessageHandler(AppMenuChannel::channelName));
}
