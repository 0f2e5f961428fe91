/*
 * Checks what registerPlatformPlugins puts into a PluginRegistry for a given window: first the
 * keys and their order, then how the plugins behind those keys behave. The fixture builds a new
 * window and registry for each test. It points XDG_CONFIG_HOME at a temporary folder before
 * registering, so the preferences store writes its file there and not into the user's own
 * configuration.
 */
#include "engine/plugin_registry.h"
#include "platform/display_list.h"
#include "platform/json_file_preferences_store.h"
#include "platform/mail_composer.h"
#include "platform/package_info.h"
#include "platform/plugin_keys.h"
#include "platform/share_sheet.h"
#include "platform/url_opener.h"
#include "platform/web_view_factory.h"
#include "platform/widgets/platform_plugins.h"
#include "platform/window_control.h"
#include "support/await.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::awaitTask;

namespace {

class PlatformPluginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        registerPlatformPlugins(registry, &window);
    }
    // A variable that was unset before comes back as an empty one, which the XDG rules treat like
    // unset.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previousConfig); }

    QTemporaryDir config;
    QByteArray previousConfig;
    QWidget window;
    // Declared after the window and so destroyed before it, while the widget given to the plugins
    // still exists.
    PluginRegistry registry;
};

} // namespace

TEST_F(PlatformPluginsTest, RegistersTheNineInOrder)
{
    const QStringList expected {
        QString::fromLatin1(mailComposerPluginKey.name),
        QString::fromLatin1(packageInfoPluginKey.name),
        QString::fromLatin1(pdfEnginePluginKey.name),
        QString::fromLatin1(displayListPluginKey.name),
        QString::fromLatin1(shareSheetPluginKey.name),
        QString::fromLatin1(preferencesStorePluginKey.name),
        QString::fromLatin1(urlOpenerPluginKey.name),
        QString::fromLatin1(webViewFactoryPluginKey.name),
        QString::fromLatin1(windowControlPluginKey.name),
    };
    EXPECT_EQ(registry.keys(), expected);
    // The set drops duplicates, so a size of 9 proves that no two keys share a name; the list
    // comparison alone would not.
    EXPECT_EQ(QSet<QString>(expected.begin(), expected.end()).size(), 9);
}

TEST_F(PlatformPluginsTest, EveryKeyButThePdfSlotProvidesItsPlugin)
{
    EXPECT_TRUE(registry.plugin(mailComposerPluginKey));
    EXPECT_TRUE(registry.plugin(displayListPluginKey));
    EXPECT_TRUE(registry.plugin(urlOpenerPluginKey));
    EXPECT_TRUE(registry.plugin(webViewFactoryPluginKey));
    // The PDF key is taken but has nothing behind it: contains() finds the entry while plugin()
    // comes back empty.
    EXPECT_TRUE(registry.contains(QString::fromLatin1(pdfEnginePluginKey.name)));
    EXPECT_FALSE(registry.plugin(pdfEnginePluginKey));

    const auto share = registry.plugin(shareSheetPluginKey);
    ASSERT_TRUE(share);
    // The share sheet is present yet answers "not implemented", so a caller has to look at the
    // result and not just at the plugin.
    EXPECT_TRUE(share->shareText(QStringLiteral("t"), QStringLiteral("s")).isNotImplemented());
    EXPECT_TRUE(share->shareFiles({QStringLiteral("/tmp/x")}, {}).isNotImplemented());

    const auto info = registry.plugin(packageInfoPluginKey);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->appName(), QStringLiteral("Veloran"));
    // Exactly three number groups: "1.2.3" matches, "1.2" and "1.2.3-beta" do not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(info->version())
                    .hasMatch())
        << info->version().toStdString();
    EXPECT_GE(info->buildNumber(), 0);
    EXPECT_FALSE(info->osVersion().isEmpty());

    const auto window = registry.plugin(windowControlPluginKey);
    ASSERT_TRUE(window);
    window->setBounds(QRectF(5, 6, 600, 500));
    // The local plugin hides the fixture's widget of the same name, hence this->.
    EXPECT_EQ(this->window.geometry(), QRect(5, 6, 600, 500));

    // The store is the per-user file under the configuration folder.
    const auto store = registry.plugin(preferencesStorePluginKey);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setBool(QStringLiteral("k"), true));
    // Awaited before the look at the disk, as the file is only expected once the flush has ended.
    EXPECT_TRUE(awaitTask(store->flush()));
    EXPECT_TRUE(
        QFile::exists(config.filePath(QStringLiteral("com.corvessa.veloran/preferences.json"))));
}
