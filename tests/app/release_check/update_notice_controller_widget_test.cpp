/*
 * Checks the controller behind the update notice: what it publishes after a check, how long a skip
 * or a dismissal lasts, which download addresses it opens, and how widgets find it through their
 * scope. The fixture's services share one in-memory preferences store, so a test can play several
 * program runs by making a new service and controller for each. Changes are counted with signal
 * spies. The address tests pass no service and replace the opener with a function that records the
 * address or reports failure.
 */
#include "app/log/debug_print.h"
#include "app/release_check/widgets/update_notice_scope.h"
#include "platform/package_info.h"
#include "support/await.h"
#include "support/debug_print_capture.h"
#include "support/fake_package_info.h"
#include "support/memory_preferences_store.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using veloran::test::FakePackageInfo;

QCoro::Task<bool> answer(bool taken)
{
    co_return taken;
}

QCoro::Task<QString> answerWith(QString text)
{
    co_return text;
}

// Silences the debug print for the length of a test. The print function is shared by the whole
// process, so the destructor must put the previous one back, or later tests would print into the
// silent one.
struct NoticeFixture : ::testing::Test
{
    NoticeFixture()
    {
        previousPrint = setDebugPrint([](const QString&) {});
    }
    ~NoticeFixture() override { setDebugPrint(previousPrint); }

    std::unique_ptr<UpdateCheckService> serviceWithFeed(QString feed)
    {
        // The installed program is always 2.1.0 (56), so the feed text alone decides whether there
        // is a newer release.
        return std::make_unique<UpdateCheckService>(preferences,
            std::make_shared<FakePackageInfo>(QStringLiteral("2.1.0"), 56),
            [feed](const QUrl&) { return answerWith(feed); });
    }

    // Outlives each service made in a test, so a skip stored through one service is seen by the
    // next.
    test::MemoryPreferencesStore preferences;
    DebugPrintFunction previousPrint;
};

const QString newerFeed = QStringLiteral(R"({"version":"2.1.0","build":57})");

TEST_F(NoticeFixture, CheckPublishesANewerRelease)
{
    auto service = serviceWithFeed(newerFeed);
    UpdateNoticeController controller(service.get());
    // The spy is attached before the check, so the count of one below covers everything the check
    // announces.
    QSignalSpy changed(&controller, &UpdateNoticeController::changed);
    test::awaitTask(controller.check());
    // An assertion, because the next line reads through the optional.
    ASSERT_TRUE(controller.release());
    EXPECT_EQ(controller.release()->label(), QStringLiteral("2.1.0 (57)"));
    EXPECT_FALSE(controller.skipped());
    EXPECT_FALSE(controller.dismissed());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(NoticeFixture, NothingChangesWithoutANewerReleaseOrService)
{
    // The feed offers exactly the installed build, so nothing is newer. The second controller has
    // no service at all, and both check() and skip() must then finish without doing anything.
    auto service = serviceWithFeed(QStringLiteral(R"({"version":"2.1.0","build":56})"));
    UpdateNoticeController upToDate(service.get());
    UpdateNoticeController withoutService(nullptr);
    QSignalSpy changedA(&upToDate, &UpdateNoticeController::changed);
    QSignalSpy changedB(&withoutService, &UpdateNoticeController::changed);
    test::awaitTask(upToDate.check());
    test::awaitTask(withoutService.check());
    test::awaitTask(withoutService.skip());
    EXPECT_FALSE(upToDate.release());
    EXPECT_FALSE(withoutService.release());
    // Counts cannot be negative, so a sum of zero means that neither controller sent a signal.
    EXPECT_EQ(changedA.count() + changedB.count(), 0);
}

TEST_F(NoticeFixture, SkipLastsAcrossRunsAndCancelOnlyForTheRun)
{
    {
        // Each block plays one run of the program: its controller and service are destroyed at the
        // end, and only the preferences carry over.
        auto service = serviceWithFeed(newerFeed);
        UpdateNoticeController firstRun(service.get());
        test::awaitTask(firstRun.check());
        // Attached after the check, so only the dismissals are counted. The second dismiss()
        // changes nothing and sends no signal.
        QSignalSpy changed(&firstRun, &UpdateNoticeController::changed);
        firstRun.dismiss();
        firstRun.dismiss();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(firstRun.dismissed());
        // Dismissing must not write to the store; a stored entry would turn it into a lasting
        // skip.
        EXPECT_FALSE(
            preferences.containsKey(QStringLiteral("update_check_service.skipped_release")));
    }
    {
        auto service = serviceWithFeed(newerFeed);
        UpdateNoticeController secondRun(service.get());
        test::awaitTask(secondRun.check());
        EXPECT_FALSE(secondRun.dismissed()); // cancel lasted one run only
        test::awaitTask(secondRun.skip());
        EXPECT_TRUE(secondRun.skipped());
        EXPECT_EQ(preferences.getString(QStringLiteral("update_check_service.skipped_release")),
            QStringLiteral("2.1.0 (57)"));
    }
    {
        auto service = serviceWithFeed(newerFeed);
        UpdateNoticeController thirdRun(service.get());
        test::awaitTask(thirdRun.check());
        // The skipped release is still published along with its skipped flag, so whoever shows the
        // notice has to look at both.
        EXPECT_TRUE(thirdRun.release());
        EXPECT_TRUE(thirdRun.skipped());
    }
    {
        // A newer build is not the skipped release.
        auto service = serviceWithFeed(QStringLiteral(R"({"version":"2.1.0","build":58})"));
        UpdateNoticeController fourthRun(service.get());
        test::awaitTask(fourthRun.check());
        EXPECT_FALSE(fourthRun.skipped());
    }
}

TEST(UpdateNoticeDownloadPage, OnlyAbsoluteWebAddressesAreOpened)
{
    struct Case
    {
        const char* url;
        bool refused;
    };
    const Case cases[] = {
        {"https://veloran.example/download", false},
        {"http://veloran.example/download", false},
        {"HTTPS://veloran.example/", false},
        {"file:///etc/passwd", true},
        {"javascript:alert(1)", true},
        {"ftp://veloran.example/x", true},
        {"/download", true},
        {"https:///nohost", true},
        {"smb://host/share", true},
    };
    for (const Case& c : cases) {
        QList<QUrl> opened;
        // A new capture for each case starts the line count at zero.
        const test::DebugPrintCapture printed;
        UpdateNoticeController controller(nullptr, [&opened](QUrl url) {
            opened.append(url);
            return answer(true);
        });
        const QUrl url(QString::fromUtf8(c.url));
        const auto opening = test::awaitTask(controller.openDownloadPage(url));
        // A refused address leaves a line and sends the user to the previous versions.
        const QUrl expected = c.refused ? UpdateCheckService::previousVersionsPage() : url;
        EXPECT_EQ(opened, QList<QUrl> {expected}) << c.url;
        EXPECT_EQ(opening.page, expected) << c.url;
        EXPECT_TRUE(opening.opened) << c.url;
        EXPECT_EQ(printed.lines.size(), c.refused ? 1 : 0) << c.url;
    }

    // When the opener reports failure, the result still names the page that was tried, so a caller
    // can tell the user which address did not open.
    UpdateNoticeController failing(nullptr, [](QUrl) { return answer(false); });
    const auto unopened = test::awaitTask(
        failing.openDownloadPage(QUrl(QStringLiteral("https://veloran.example/"))));
    EXPECT_FALSE(unopened.opened);
    EXPECT_EQ(unopened.page, QUrl(QStringLiteral("https://veloran.example/")));
}

TEST(UpdateNoticeScope, FoundFromDescendantsOnly)
{
    UpdateNoticeController controller(nullptr);
    QWidget root;
    // Declared after its parent, so it is destroyed first and leaves the parent's child list. In
    // the other order root would try to delete a widget that lives on the stack.
    QWidget child(&root);
    QWidget stranger;
    // The scope is attached to root only; the child finds it by way of its parent, and the
    // unrelated widget has no such path.
    UpdateNoticeScope::attach(&root, &controller);
    EXPECT_EQ(UpdateNoticeScope::maybeOf(&child), &controller);
    EXPECT_EQ(&UpdateNoticeScope::of(&child), &controller);
    EXPECT_EQ(UpdateNoticeScope::maybeOf(&stranger), nullptr);
    try {
        // Without a scope, of() throws while maybeOf() returns null, so of() suits only widgets
        // that must have a scope above them.
        UpdateNoticeScope::of(&stranger);
        ADD_FAILURE() << "no error without a scope";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("UpdateNoticeScope"), std::string::npos);
    }
}

} // namespace
} // namespace veloran
