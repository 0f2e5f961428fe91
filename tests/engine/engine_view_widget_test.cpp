/*
 * Follows the view that loads the application library through its two outcomes. A library that
 * cannot be used fails within start() and leaves a message in place of the root widget. A usable
 * one leaves the view in Starting, and the entry runs only once the event loop turns, which is
 * when started is emitted.
 */
#include "engine/binary_messenger.h"
#include "engine/widgets/engine_view.h"
#include "support/posted_calls.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

TEST(EngineView, LibraryThatCannotBeLoadedLeavesAPlainMessage)
{
    struct Case
    {
        const char* name;
        QString path;
    };
    const QString binDir = QCoreApplication::applicationDirPath();
    const Case cases[] = {
        {"missing", QDir(binDir).filePath(QStringLiteral("no-such-dir/libApp.so"))},
        // A real library without the entry symbol.
        {"no entry", QDir(binDir).filePath(QStringLiteral("libengine.so"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineView view;
        view.setLibraryPath(c.path);
        // Both spies must be connected before start(), because failed is emitted during that call
        // and would otherwise be missed.
        QSignalSpy failed(&view, &EngineView::failed);
        QSignalSpy started(&view, &EngineView::started);
        view.resize(400, 300);
        view.show();
        view.start();

        EXPECT_EQ(view.state(), EngineView::State::Failed);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(view.errorText().isEmpty());
        const auto* message = view.findChild<QLabel*>(QStringLiteral("engineLoadFailure"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(test::waitFor([&] { return message->isVisible(); }, 10000));
        EXPECT_FALSE(view.rootWidget()->isVisible());
        // As plain text the message appears literally, even if a path or loader text in it looks
        // like markup.
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_TRUE(message->text().contains(QStringLiteral("could not load")));

        // The view keeps working: no second attempt, no entry later.
        view.start();
        // A successful start reports from the event loop, so the posted calls are run before
        // counting; a late started signal would show up here.
        test::runPostedCalls();
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(failed.count(), 1);
    }
}

TEST(EngineView, RunsTheApplicationEntryFromTheEventLoop)
{
    // The application library may touch the user's folders once it runs.
    QTemporaryDir home;
    // Set before start(), so that the library already finds the temporary folders when its entry
    // runs.
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());

    auto view = std::make_unique<EngineView>();
    EXPECT_EQ(
        view->libraryPath(), QDir(QCoreApplication::applicationDirPath()).filePath("libApp.so"));
    ASSERT_TRUE(QFileInfo::exists(view->libraryPath())) << "build the App target first";
    QSignalSpy started(view.get(), &EngineView::started);
    view->start();
    // Loaded, but the entry waits for the event loop.
    EXPECT_EQ(view->state(), EngineView::State::Starting);
    EXPECT_EQ(started.count(), 0);
    // wait() runs an event loop, which gives the pending entry its turn.
    ASSERT_TRUE(started.wait(5000));
    EXPECT_EQ(view->state(), EngineView::State::Running);
    EXPECT_TRUE(view->errorText().isEmpty());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("engineLoadFailure")), nullptr);
    EXPECT_EQ(view->rootWidget()->parentWidget(), view.get());
}
