/*
 * Checks what the composed parts send to the platform and to the host, with fakes at both ends.
 * The fixture registers recording plug-ins and creates a messenger pair: the application gets the
 * second end, and three fake host channels listen on the first. One test uses the composed parts
 * and expects links, mail, cover and barrier calls to arrive; the other makes parts on their own
 * and expects silence from them. The composed state is process-wide, so the fixture resets it
 * after each test.
 */
#include "app/magnifier/magnifying_glass_cursor.h"
#include "app/reader/follow_pdf_link.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/startup/widgets/app_shell_composition.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/support/support_email_service.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "support/await.h"
#include "support/composed_services.h"
#include "support/fake_host_channel.h"
#include "support/fake_package_info.h"
#include "support/recording_mail_composer.h"
#include "support/recording_url_opener.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;

namespace {

const QUrl documentLink(QStringLiteral("https://veloran.example/from-a-document"));
const QUrl pageLink(QStringLiteral("https://veloran.example/from-a-page"));

// Follows `link` as a document page with these options does; answers whether it opened.
bool followedAsAPage(const QUrl& link, const EmbeddedPdfViewPageOptions& options)
{
    SharedPdfViewerControllerHolder holder;
    bool failed = false;
    PdfLink tapped;
    tapped.url = link;
    // Only the opener and the log of the options go into the environment, so default options
    // supply nothing from the composed run.
    awaitTask(
        followPdfLink(tapped, holder, [&] { failed = true; }, {options.openUrl, options.log}));
    return !failed;
}

// The host's ends of the channels the run's parts talk to without waiting.
struct HostChannels
{
    // All three channels share one host end and differ only by name. The names come from the
    // application's own classes, so both sides use the same ones.
    explicit HostChannels(BinaryMessenger* hostEnd)
        : cover(hostEnd, WebViewCover::channelName)
        , barrier(hostEnd, WebViewClickBarrier::channelName)
        , cursor(hostEnd, MagnifyingGlassCursor::channelName)
    { }

    // A sum over the three channels, so one stray call on any of them changes it.
    qsizetype callCount() const
    {
        return cover.calls().size() + barrier.calls().size() + cursor.calls().size();
    }

    FakeHostChannel cover;
    FakeHostChannel barrier;
    FakeHostChannel cursor;
};

// The test framework builds a new fixture for each test, so the recorders and the channels start
// empty.
class ComposeApplicationServicesTest : public ::testing::Test
{
protected:
    ComposeApplicationServicesTest()
    {
        registry.registerPlugin(mailComposerPluginKey, std::shared_ptr<MailComposer>(composer));
        registry.registerPlugin(packageInfoPluginKey,
            std::shared_ptr<PackageInfo>(
                std::make_shared<FakePackageInfo>(QStringLiteral("3.2.1"), 77)));
        registry.registerPlugin(urlOpenerPluginKey, std::shared_ptr<UrlOpener>(opener));
    }

    // A destructor's body runs before the members are destroyed, so the reset happens while the
    // plug-ins and the host's end still exist.
    ~ComposeApplicationServicesTest() override { resetComposedServices(); }

    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingMailComposer> composer = std::make_shared<RecordingMailComposer>();
    PluginRegistry registry;
    // Declared before the host channels, which are built from its first end: members are
    // initialised in the order of declaration and destroyed in reverse.
    std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> ends
        = BinaryMessenger::createPair();
    HostChannels host {ends.first.get()};
};

// The application's composition hands every part the registry's plug-ins and the messenger.
TEST_F(ComposeApplicationServicesTest, EveryPartReachesTheRegisteredPlatform)
{
    composeApplicationServices(registry, ends.second.get());

    EXPECT_TRUE(followedAsAPage(documentLink, composedEmbeddedPdfViewPageOptions(registry)));
    EXPECT_TRUE(awaitTask(composedEmbeddedWebViewPageOptions(registry, ends.second.get())
                              .externalUrlLauncher(pageLink)));
    EXPECT_EQ(opener->opened, QList<QUrl>({documentLink, pageLink}));

    const SupportComposeResult support
        = awaitTask(SupportEmailService::instance().composeSupportEmail(
            SupportRequestType::other, QStringLiteral("Hello"), QString(), false));
    EXPECT_EQ(support.status, SupportComposeStatus::nativeComposerLaunched);
    ASSERT_EQ(composer->drafts.size(), 1);
    EXPECT_TRUE(composer->drafts[0].body.contains(QStringLiteral("\nVersion: 3.2.1\nBuild: 77\n")))
        << composer->drafts[0].body.toStdString();

    // Covering returns a function that ends the cover. Both are expected to tell the host, hence
    // the two calls awaited on each channel below.
    WebViewCover::Release uncover = WebViewCover::instance().cover();
    WebViewClickBarrier::Release unblock = WebViewClickBarrier::instance().raise([] {});
    uncover();
    unblock();
    // The calls travel without an answer being awaited here, so the test waits for them to arrive
    // instead of reading the count at once.
    EXPECT_TRUE(host.cover.waitForCalls(2)) << host.cover.calls().join('\n').toStdString();
    EXPECT_TRUE(host.barrier.waitForCalls(2)) << host.barrier.calls().join('\n').toStdString();

    // A messenger that goes away is not reached afterwards.
    ends.second.reset();
    // No count follows: with the messenger destroyed, the test only asks that covering and
    // uncovering run through to the end.
    uncover = WebViewCover::instance().cover();
    uncover();
}

// A part made without the composition's options does without them: it never falls back on
// what the run was composed with.
TEST_F(ComposeApplicationServicesTest, APartWithoutOptionsReachesForNothingOfTheRun)
{
    // Composed on purpose, so that an opener and a messenger are there to be reached if a part did
    // fall back on them.
    composeApplicationServices(registry, ends.second.get());

    EXPECT_FALSE(followedAsAPage(documentLink, EmbeddedPdfViewPageOptions {}));
    EXPECT_TRUE(opener->opened.isEmpty());

    // These parts are objects of their own, not the shared instance() that the run was composed
    // with.
    WebViewCover cover;
    // The first call covers, and the second pair of parentheses runs the returned release at once.
    cover.cover()();
    WebViewClickBarrier barrier;
    barrier.raise([] {})();
    MagnifyingGlassCursor cursor;
    cursor.report(MagnifyingGlassLayout {});
    cursor.clear();
    // The run's own cover does reach the host: everything the parts above sent has arrived.
    WebViewCover::instance().cover()();
    ASSERT_TRUE(host.cover.waitForCalls(2));
    // The run's cover and its release make 2 + 0 + 0 = 2. A single call from the separate parts
    // would make it at least 3.
    EXPECT_EQ(host.callCount(), 2) << host.cover.calls().join('\n').toStdString();
}

} // namespace
