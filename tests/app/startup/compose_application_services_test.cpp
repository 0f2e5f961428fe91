/*
 * Composes the application's services against recording plug-ins and probes them twice: once
 * composed, once after a reset with an empty registry. The probe follows a PDF link, opens a web
 * page's link, writes a support mail and reads the messenger and the video setting, and returns it
 * all in one struct, so both runs are checked field by field. The composed state is process-wide,
 * so it has to be reset between the two probes and again at the end, or it would reach into the
 * next test.
 */
#include "app/common/application_messenger.h"
#include "app/reader/follow_pdf_link.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/release_check/update_check_service.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/startup/widgets/compose_application_services.h"
#include "app/support/support_email_service.h"
#include "app/web_pages/embedded_web_view_play_videos.h"
#include "app/web_pages/web_view_platform.h"
#include "app/web_pages/widgets/embedded_web_view_page.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "support/await.h"
#include "support/composed_services.h"
#include "support/fake_package_info.h"
#include "support/posted_calls.h"
#include "support/recording_mail_composer.h"
#include "support/recording_url_opener.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::test;

namespace {

// What each part of the application that reaches outside it sees of the run's platform.
struct Seen
{
    // look() assigns each field of this struct, so these defaults never decide an expectation.
    bool pdfLinkOpened = false;
    bool webLinkOpened = false;
    SupportComposeStatus supportStatus = SupportComposeStatus::fallback;
    BinaryMessenger* messenger = nullptr;
    bool playVideosInFullScreen = false;
};

// Finishes at once and drops both strings, so the link that fails in the run without a platform is
// logged nowhere.
QCoro::Task<> noLog(QString, QString)
{
    co_return;
}

// The registry serves only the web page's options; the other parts are reached through
// process-wide state. An empty registry alone would therefore not make a bare run: the composed
// services must be reset as well.
Seen look(const PluginRegistry& registry)
{
    Seen seen;

    SharedPdfViewerControllerHolder holder;
    // The failure callback is the only outcome read here, so a link counts as opened when the
    // callback stayed silent. The opener's recorded list confirms it in the test.
    bool pdfLinkFailed = false;
    PdfLink link;
    link.url = QUrl(QStringLiteral("https://veloran.example/from-a-document"));
    // No opener of its own: the run's, as a document page without one follows links.
    PdfLinkEnvironment environment;
    environment.log = &noLog;
    awaitTask(followPdfLink(
        link, holder, [&] { pdfLinkFailed = true; }, environment));
    seen.pdfLinkOpened = !pdfLinkFailed;

    // A web page's links open as the application's shell builder has them open.
    seen.webLinkOpened = awaitTask(composedEmbeddedWebViewPageOptions(registry).externalUrlLauncher(
        QUrl(QStringLiteral("https://veloran.example/from-a-page"))));

    seen.supportStatus
        = awaitTask(SupportEmailService::instance().composeSupportEmail(
                        SupportRequestType::other, QStringLiteral("Hello"), QString(), false))
              .status;
    seen.messenger = applicationMessenger();
    // An EXPECT, because ASSERT macros only work in functions that return void. It holds in the
    // bare run too, where both sides are null.
    EXPECT_EQ(boundWebViewMessenger(), seen.messenger) << "one messenger for every host channel";
    seen.playVideosInFullScreen = embeddedWebViewPlayVideosInFullScreen();
    return seen;
}

// The application's composition hands every part the registry's plug-ins, none its own.
TEST(ComposeApplicationServices, EveryPartReachesTheRegisteredPlatform)
{
    // The recorders are kept under their concrete types while the registry gets them as
    // interfaces, so the test can still read what was opened and drafted.
    auto opener = std::make_shared<RecordingUrlOpener>();
    auto composer = std::make_shared<RecordingMailComposer>();
    PluginRegistry registry;
    registry.registerPlugin(mailComposerPluginKey, std::shared_ptr<MailComposer>(composer));
    registry.registerPlugin(packageInfoPluginKey,
        std::shared_ptr<PackageInfo>(
            std::make_shared<FakePackageInfo>(QStringLiteral("3.2.1"), 77)));
    registry.registerPlugin(urlOpenerPluginKey, std::shared_ptr<UrlOpener>(opener));
    auto ends = BinaryMessenger::createPair();
    InitialSettings settings;
    // True, because a run without composition is expected to answer false: a true can then only
    // come from these settings.
    settings.playVideosInFullScreen = true;

    composeApplicationServices(registry, ends.second.get(), settings);
    const Seen composed = look(registry);
    EXPECT_TRUE(composed.pdfLinkOpened);
    EXPECT_TRUE(composed.webLinkOpened);
    EXPECT_EQ(composed.supportStatus, SupportComposeStatus::nativeComposerLaunched);
    EXPECT_EQ(composed.messenger, ends.second.get());
    EXPECT_TRUE(composed.playVideosInFullScreen);
    // List equality includes the order: look() follows the document's link before the page's.
    EXPECT_EQ(opener->opened,
        QList<QUrl>({QUrl(QStringLiteral("https://veloran.example/from-a-document")),
            QUrl(QStringLiteral("https://veloran.example/from-a-page"))}));
    // Must stop the test on failure, since drafts[0] is indexed right below.
    ASSERT_EQ(composer->drafts.size(), 1);
    EXPECT_EQ(
        composer->drafts[0].recipient, QString::fromLatin1(SupportEmailService::supportAddress));
    // The line breaks at both ends make this match whole lines: a build of 770 would not pass for
    // 77.
    EXPECT_TRUE(composer->drafts[0].body.contains(QStringLiteral("\nVersion: 3.2.1\nBuild: 77\n")))
        << composer->drafts[0].body.toStdString();

    // Without a platform nothing opens and nobody falls back on a platform of its own.
    resetComposedServices();
    // Cleared so that the empty list expected below speaks for the second look alone. The drafts
    // are not cleared, so their count has to stay at 1.
    opener->opened.clear();
    const Seen bare = look(PluginRegistry());
    EXPECT_FALSE(bare.pdfLinkOpened);
    EXPECT_FALSE(bare.webLinkOpened);
    EXPECT_EQ(bare.supportStatus, SupportComposeStatus::fallback);
    EXPECT_EQ(bare.messenger, nullptr);
    EXPECT_FALSE(bare.playVideosInFullScreen);
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_EQ(composer->drafts.size(), 1);

    // A messenger that goes away is not reached afterwards.
    composeApplicationServices(registry, ends.second.get(), settings);
    ends.second.reset();
    // Checked before the reset, which would also leave no messenger and so hide whether the
    // destroyed one was noticed.
    EXPECT_EQ(applicationMessenger(), nullptr);
    resetComposedServices();
}

} // namespace
