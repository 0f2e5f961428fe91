/*
 * Exercises the outline tab against a live viewer controller and the outline read from the fixture
 * PDF. Data enters through the holder: a test publishes a list with replaceOutline, the tab shows
 * a message or a tree for it, and simulated mouse clicks on the rows lead back through the same
 * holder to the viewer. Successful moves are counted through the holder's pageSettled signal,
 * failed ones through the callback that fills `logged`. A test has to publish entries before it
 * looks up or clicks a row, because the tab has no tree before that. Moves finish later than the
 * click, so their results are waited for, while expansion is checked at once.
 */
#include "app/log/app_log_service.h"
#include "app/navigation_popover/widgets/pdf_outline_tab.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/widgets/app_theme.h"
#include "pdfview/pdf_test_support.h"
#include "pdfview/pdf_viewer_controller.h"
#include "support/await.h"
#include "support/wait.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

using namespace veloran;

namespace {

// The outline tab of the committed fixture, shown in a window over a ready viewer.
class PdfOutlineTabTest : public ::testing::Test
{
protected:
    // The viewer gets its size and document and becomes ready before the tab exists. The window
    // must then be exposed, because the clicks depend on laid-out row rectangles. The checks are
    // EXPECT, since a fatal ASSERT cannot be used in a constructor, so a failed setup is reported
    // but the test body still runs.
    PdfOutlineTabTest()
        : theme(buildAppTheme(Brightness::light))
    {
        attachAppTheme(&window, &theme);
        document = test::openPdf(test::fixturePdfPath());
        viewer().setViewSize(QSizeF(600, 800));
        viewer().setDocument(document);
        EXPECT_TRUE(test::waitFor([&] { return viewer().isReady(); }));
        tab = new PdfOutlineTab(
            holder.outline(), &holder, &window, [this](QString message, QString) -> QCoro::Task<> {
                // This callback is a coroutine because its type demands a task. It never suspends,
                // so the message is in the list as soon as the tab has called it.
                logged << message;
                co_return;
            });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tab);
        window.resize(400, 500);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The body of a destructor runs before the members go, so the theme is detached while both
    // window and theme still exist.
    ~PdfOutlineTabTest() override { attachAppTheme(&window, nullptr); }

    PdfViewerController& viewer() { return *holder.controller(); }

    // Searches the direct children of `parent`, or the top level by default, and returns the first
    // exact match. Entries sharing a title therefore have to be reached by position. No match
    // gives an invalid index.
    QModelIndex row(const QString& title, const QModelIndex& parent = {}) const
    {
        const QAbstractItemModel* model = tab->treeView()->model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            if (index.data().toString() == title)
                return index;
        }
        return {};
    }

    // A click on the row's title, or on its toggle.
    void click(const QModelIndex& index, bool onToggle = false)
    {
        QTreeView* tree = tab->treeView();
        // The rectangle is in viewport coordinates and is empty for a row under a collapsed
        // parent, so the parents must be expanded before a child is clicked.
        const QRect rect = tree->visualRect(index);
        // A title click lands 20 pixels in from the right end, well away from the toggle on the
        // left.
        const QPoint point = onToggle ? tab->toggleRect(index).center()
                                      : QPoint(rect.right() - 20, rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, point);
    }

    // Declared before the window because members are destroyed in reverse order, which lets the
    // theme outlive the widget it is attached to.
    AppTheme theme;
    QWidget window;
    SharedPdfViewerControllerHolder holder;
    PdfDocumentRef document;
    // Owned by the window: adding it to the layout makes it a child there.
    PdfOutlineTab* tab = nullptr;
    QStringList logged;
};

TEST_F(PdfOutlineTabTest, ShowsWhatTheHolderHasPublished)
{
    EXPECT_EQ(tab->message()->text(), "Table of content becomes available once the PDF loads.");
    EXPECT_FALSE(tab->treeView());
    // An empty list is an answer of its own, distinct from having no list yet, and so gets a
    // different message.
    holder.replaceOutline(QList<PdfOutlineNode> {});
    EXPECT_EQ(tab->message()->text(), "This document has no table of content.");
    holder.replaceOutline(test::awaitTask(document->loadOutline()));
    // Fatal, because the lines below dereference the tree.
    ASSERT_TRUE(tab->treeView());
    const QAbstractItemModel* model = tab->treeView()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Chapter 1");
    EXPECT_FALSE(tab->treeView()->isExpanded(row("Chapter 1"))) << "only the top level shows";
}

TEST_F(PdfOutlineTabTest, LevelsIndentAndClicksToggleThenGo)
{
    holder.replaceOutline(test::awaitTask(document->loadOutline()));
    QTreeView* tree = tab->treeView();
    ASSERT_TRUE(tree);
    QSignalSpy settled(&holder, &PdfViewerControllerHolding::pageSettled);
    // Starting from page 3 makes the later move to page 1 observable; a fresh viewer already
    // stands on page 1. This move accounts for the first count of the spy.
    test::awaitTask(navigateToPageKeepingZoom(holder, 3));
    ASSERT_EQ(settled.count(), 1);

    // Chapter 1 has children and a destination: it opens, then the viewer goes to page 1.
    const QModelIndex chapter1 = row("Chapter 1");
    click(chapter1);
    EXPECT_TRUE(tree->isExpanded(chapter1));
    ASSERT_TRUE(test::waitFor([&] { return settled.count() == 2; }));
    EXPECT_EQ(viewer().currentPageNumber(), 1);

    // Each level is indented 16 more than its parent; the toggles line up per level.
    const QModelIndex section12 = row("Section 1.2", chapter1);
    ASSERT_TRUE(section12.isValid());
    EXPECT_EQ(PdfOutlineTab::depthOf(section12), 2);
    // The rows are one level apart, at depths 2 and 1, so their toggles differ by a single step of
    // 16.
    EXPECT_EQ(tab->toggleRect(section12).left() - tab->toggleRect(chapter1).left(), 16);
    EXPECT_EQ(tab->toggleRect(chapter1).width(), PdfOutlineTab::toggleColumnWidth);
    EXPECT_TRUE(tab->toggleRect(row("Section 1.1", chapter1)).isEmpty()) << "a leaf";

    // The toggle only opens and closes.
    click(section12, true);
    EXPECT_TRUE(tree->isExpanded(section12));
    click(section12, true);
    EXPECT_FALSE(tree->isExpanded(section12));
    // Still the two moves from before: page 3, then Chapter 1. Two toggle clicks have added none.
    EXPECT_EQ(settled.count(), 2);

    // Chapter 2 leads nowhere: a click only opens it.
    const QModelIndex chapter2 = row("Chapter 2");
    click(chapter2);
    EXPECT_TRUE(tree->isExpanded(chapter2));
    // Lets pending events run first, so that a move started by the click has a chance to show up
    // in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(settled.count(), 2);

    // Two entries with the same title lead to their own pages.
    const QModelIndex appendixA = tree->model()->index(0, 0, chapter2);
    const QModelIndex appendixB = tree->model()->index(1, 0, chapter2);
    ASSERT_EQ(appendixA.data().toString(), "Appendix");
    ASSERT_EQ(appendixB.data().toString(), "Appendix");
    click(appendixA);
    ASSERT_TRUE(test::waitFor([&] { return settled.count() == 3; }));
    EXPECT_EQ(viewer().currentPageNumber(), 5);
    click(appendixB);
    ASSERT_TRUE(test::waitFor([&] { return settled.count() == 4; }));
    EXPECT_EQ(viewer().currentPageNumber(), 4);

    // A new list (the document was opened again) starts collapsed again.
    holder.replaceOutline(std::nullopt);
    holder.replaceOutline(test::awaitTask(document->loadOutline()));
    ASSERT_TRUE(tab->treeView());
    // Tree and row are looked up afresh, because indexes taken before the list was replaced must
    // not be used any more.
    EXPECT_FALSE(tab->treeView()->isExpanded(row("Chapter 1")));
}

TEST_F(PdfOutlineTabTest, AFailedMoveIsLoggedAndChangesNothing)
{
    // Page 99 does not exist in the fixture, so the entry is shown like any other and fails only
    // when clicked.
    PdfOutlineNode broken {QStringLiteral("Lost chapter"), PdfDest::xyz(99, 0, 700), {}};
    holder.replaceOutline(QList<PdfOutlineNode> {broken});
    click(row("Lost chapter"));
    ASSERT_TRUE(test::waitFor([&] { return !logged.isEmpty(); }));
    ASSERT_EQ(logged.size(), 1);
    // Only the start and the end of the message are pinned; the reason between the parentheses is
    // free to change.
    EXPECT_TRUE(logged.first().startsWith("PdfOutlineTab: unable to go to page 99 ("))
        << logged.first().toStdString();
    EXPECT_TRUE(logged.first().endsWith(")."));
    // A failed move must also end the navigation, or the holder would go on reporting one in
    // flight.
    EXPECT_FALSE(holder.navigationInFlight());
    EXPECT_EQ(viewer().currentPageNumber(), 1);
    ASSERT_TRUE(tab->treeView());
}

// A tab given no log writes its failures nowhere, not into the run's log.
TEST_F(PdfOutlineTabTest, WithoutALogAFailedMoveReachesForNothingOfTheRun)
{
    QTemporaryDir support;
    AppLogService& runLog = AppLogService::instance();
    AppLogService::Options options;
    // The folder path is copied into the provider, which therefore does not depend on the
    // QTemporaryDir object when it is called.
    options.supportDirectoryProvider = [folder = support.path()] { return folder; };
    runLog.configure(std::move(options));
    test::awaitTask(runLog.initialize());
    ASSERT_TRUE(runLog.logsDirectory());

    auto* unlogged = new PdfOutlineTab(holder.outline(), &holder, &window);
    window.layout()->addWidget(unlogged);
    PdfOutlineNode broken {QStringLiteral("Lost chapter"), PdfDest::xyz(99, 0, 700), {}};
    holder.replaceOutline(QList<PdfOutlineNode> {broken});
    ASSERT_TRUE(unlogged->treeView());
    QTreeView* tree = unlogged->treeView();
    // row() and click() work on the fixture's own tab, so the row of this second tab is found and
    // clicked by hand.
    const QModelIndex index = tree->model()->index(0, 0);
    const QRect rect = tree->visualRect(index);
    QTest::mouseClick(
        tree->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 20, rect.center().y()));
    // The same failure through the logged tab, queued behind it, tells when it is over.
    click(row("Lost chapter"));
    ASSERT_TRUE(test::waitFor([&] { return !logged.isEmpty(); }));
    EXPECT_EQ(logged.size(), 1);

    // Closing writes out what is still queued, so the file is complete before it is read.
    test::awaitTask(runLog.flushAndClose());
    QFile file(*runLog.logsDirectory() + QStringLiteral("/veloran.log"));
    // A file that cannot be opened counts as nothing written.
    const QString written
        = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    EXPECT_FALSE(written.contains(QStringLiteral("PdfOutlineTab"))) << written.toStdString();
}

} // namespace
