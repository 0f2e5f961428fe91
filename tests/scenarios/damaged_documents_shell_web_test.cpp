// Damaged and unusual documents in the document reader as the running application has it: the
// shell over the real Resources hub, the cached handbook opened by the real PDF page on the
// run's holder, the navigation popover's search and the magnifying glass. The holders live for
// the process, so each case runs in a process of its own and makes only its own document.

#include "app/common/error_reporter.h"
#include "app/documents/pdf_download_service.h"
#include "app/log/app_log_service.h"
#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/navigation_popover/widgets/pdf_navigation_popover_body.h"
#include "app/navigation_popover/widgets/pdf_outline_tab.h"
#include "app/reader/document_text_searcher.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/embedded_pdf_viewer.h"
#include "app/reader/widgets/pdf_page_indicator_overlay.h"
#include "app/reader/widgets/pdf_viewer_banners.h"
#include "app/reader_search/widgets/loaded_pdf_search_tab.h"
#include "app/reader_search/widgets/pdf_search_tab.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/app_search_field.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_image_cache_budget.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/widgets/pdf_viewer_widget.h"
#include "support/app_shell_harness.h"
#include "support/cached_document.h"
#include "support/cached_handbook_shell.h"
#include "support/debug_print_capture.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/damaged_pdf_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

using namespace veloran;
using veloran::test::ShellHarness;

namespace {

namespace fx = veloran::pdf_fixtures;

QString damagedFixture(const char* name)
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/damaged/") + QLatin1String(name);
}

QString writeBytes(const QString& folder, const std::string& bytes)
{
    const QString path = folder + QStringLiteral("/document.pdf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// A figure of /proc/<pid>/status in KiB ("VmRSS", "VmHWM"); this process when none.
qint64 processMemoryKiB(const QByteArray& field, std::optional<qint64> pid = std::nullopt)
{
    QFile status(
        pid ? QStringLiteral("/proc/%1/status").arg(*pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What a document shows once the page has opened it.
enum class Shows { document, errorBanner };

struct DamagedCase
{
    std::string name;
    // Writes the document into the folder and answers its path.
    std::function<QString(const QString& folder)> write;
    Shows shows;
    int pageCount = 0;
    // A word to search and the pages (from 1) of its matches, in order.
    QString query;
    QList<int> matchPages;
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Pages of the 200 MB document: enough that its search starts the page-text helpers, each of
// which is handed the whole file.
constexpr int largeFilePages = 60;

QList<int> everyPage(int count)
{
    QList<int> pages;
    for (int page = 1; page <= count; ++page)
        pages.append(page);
    return pages;
}

std::vector<DamagedCase> damagedCases()
{
    std::vector<DamagedCase> cases;
    for (int tenths = 1; tenths <= 9; ++tenths) {
        cases.push_back({"TruncatedAt" + std::to_string(tenths) + "Tenths",
            [tenths](const QString& folder) {
                QFile whole(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"));
                EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
                return writeBytes(folder, fx::truncatedPdf(whole.readAll().toStdString(), tenths));
            },
            Shows::errorBanner, 0, {}, {}});
    }
    const auto committed
        = [](const char* name) { return [name](const QString&) { return damagedFixture(name); }; };
    cases.push_back({"BrokenCrossReferenceTable", committed("broken_xref.pdf"), Shows::document, 5,
        QStringLiteral("office"), {1, 1, 2, 3, 4, 5}});
    cases.push_back(
        {"EncryptedWithAUserPassword", committed("encrypted.pdf"), Shows::errorBanner, 0, {}, {}});
    cases.push_back({"ZeroPages", committed("zero_pages.pdf"), Shows::errorBanner, 0, {}, {}});
    cases.push_back({"APage200InchesWide", committed("wide_page.pdf"), Shows::document, 3,
        QString::fromLatin1(fx::widePageWord), {2}});
    cases.push_back({"AnOutlineThatLoops", committed("looping_outline.pdf"), Shows::document, 3,
        QStringLiteral("looping"), {1, 2, 3}});
    cases.push_back({"LinksToPagesOutsideTheDocument", committed("bad_link_targets.pdf"),
        Shows::document, 2, QStringLiteral("second"), {2}});
    // The engine would walk this tree for ever: our own walk refuses it first.
    cases.push_back({"APageTree3000LevelsDeep",
        [](const QString& folder) { return writeBytes(folder, fx::buildDeepPageTreePdf(3000)); },
        Shows::errorBanner, 0, {}, {}});
    // qpdf finds no page tree in it; the engine would read it for ever.
    cases.push_back({"APageTreeInADamagedObjectStream",
        [](const QString& folder) {
            return writeBytes(folder,
                fx::buildDamagedObjectStreamPdf(3000, fx::ObjectStreamDamage::garbledHeader));
        },
        Shows::errorBanner, 0, {}, {}});
    cases.push_back({"PageLabelsFromAHugeStartNumber",
        [](const QString& folder) { return writeBytes(folder, fx::buildHugeLabelStartPdf()); },
        Shows::document, 5, QString::fromLatin1(fx::labelledWord), {1, 2, 3, 4, 5}});
    cases.push_back({"APageTreeClaiming999999PagesOf26",
        [](const QString& folder) { return writeBytes(folder, fx::buildManyPagesPdf(26, 999999)); },
        Shows::document, 26, QString::fromLatin1(fx::lastPageWord), {26}});
    cases.push_back({"TenThousandPages",
        [](const QString& folder) { return writeBytes(folder, fx::buildManyPagesPdf(10000)); },
        Shows::document, 10000, QString::fromLatin1(fx::lastPageWord), {10000}});
    cases.push_back({"A200MegabyteFile",
        [](const QString& folder) {
            const QString path = folder + QStringLiteral("/large.pdf");
            std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
            EXPECT_TRUE(out);
            EXPECT_TRUE(fx::writeLargeFilePdf(out, 200ull << 20, largeFilePages));
            std::fclose(out);
            return path;
        },
        Shows::document, largeFilePages, QString::fromLatin1(fx::largeFileWord),
        everyPage(largeFilePages)});
    return cases;
}

// Collects what reaches the error reporter while it lives.
class ReportCapture
{
public:
    ReportCapture()
        : m_previous(
            setErrorReporter([this](const QString& e, const QString&) { lines.append(e); }))
    { }
    ~ReportCapture() { setErrorReporter(m_previous); }
    QStringList lines;

private:
    ErrorReporter m_previous;
};

// The application with the handbook's cached copy being the case's document, on the handbook
// page, with the application log written into the test's folder.
class DamagedDocumentShell : public test::CachedHandbookShell
{
public:
    explicit DamagedDocumentShell(const std::function<QString(const QString&)>& write)
        : CachedHandbookShell([&write](PreferencesStore& store, const QTemporaryDir& home) {
            AppLogService::Options logOptions;
            logOptions.supportDirectoryProvider
                = [folder = home.filePath("log")] { return folder; };
            AppLogService::instance().configure(std::move(logOptions));
            test::awaitTask(AppLogService::instance().initialize(), test::waitLimitMs);
            QElapsedTimer clock;
            clock.start();
            const QString source = write(home.path());
            auto service = test::cachedDocumentService(store, home.filePath("support"), source);
            std::printf("[ figures  ] document of %lld bytes made and cached in %lld ms\n",
                (long long)QFileInfo(source).size(), (long long)clock.elapsed());
            return service;
        })
        , cachedPath(handbook->snapshot().cachedFilePath.value_or(QString()))
    {
        goToHandbook();
    }

    EmbeddedPdfViewPage* page() const { return h->app->findChild<EmbeddedPdfViewPage*>(); }
    EmbeddedPdfViewer* pdfViewer() const
    {
        EmbeddedPdfViewPage* p = page();
        return p ? qobject_cast<EmbeddedPdfViewer*>(p->viewer()) : nullptr;
    }
    PdfViewerWidget* viewerWidget() const
    {
        return h->app->findChild<PdfViewerWidget*>(QStringLiteral("pdfViewer"));
    }
    PdfNavigationPopoverBody* popover() const
    {
        return h->app->findChild<PdfNavigationPopoverBody*>();
    }
    MagnifyingGlass* glass() const
    {
        MagnifyingGlassOverlay* overlay = h->shell->magnifyingGlass();
        return overlay ? overlay->glass() : nullptr;
    }

    // The document on screen, its first page drawn; or the error banner. False after the
    // limit with neither.
    bool waitForEndState(Shows shows)
    {
        return test::waitFor(
            [&] {
                EmbeddedPdfViewer* v = pdfViewer();
                if (!v)
                    return false;
                if (shows == Shows::errorBanner)
                    return v->errorBanner() && v->currentLayer() == v->errorBanner();
                return viewer().isReady() && v->currentLayer() == viewerWidget()
                    && holder().textSearcher() && holder().documentRef().value();
            },
            test::longWaitLimitMs);
    }

    // Every tile of the view drawn (or its page failed). The view is painted by grabbing it:
    // in a window with an OpenGL surface a repaint can wait for the compositor.
    bool waitForTiles()
    {
        return test::waitFor(
            [&] {
                viewerWidget()->viewport()->grab();
                return viewerWidget()->pendingTileCount() == 0
                    && viewerWidget()->imageCacheBytes() > 0;
            },
            test::waitLimitMs);
    }

    // Types the query into the navigation popover's search field, as the user does.
    DocumentTextSearcher* search(const QString& query)
    {
        QTest::mouseClick(h->shell->pdfNavigationButton(), Qt::LeftButton);
        PdfNavigationPopoverBody* body = popover();
        if (!body)
            return nullptr;
        body->selectTab(PdfNavigationTabId::search);
        LoadedPdfSearchTab* tab = body->searchTab()->loadedTab();
        if (!tab)
            return nullptr;
        QLineEdit* field = tab->field()->lineEdit();
        field->setFocus();
        QTest::keyClicks(field, query);
        return holder().textSearcher().get();
    }

    // The application log as written so far.
    QString logText()
    {
        test::awaitTask(AppLogService::instance().flushAndClose(), test::waitLimitMs);
        QFile file(home.filePath("log/logs/veloran.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString cachedPath;
};

// Page-image memory: within the viewer's own limit and the budget both viewers share.
void expectImagesWithinBudget(DamagedDocumentShell& s, const char* when)
{
    const qint64 viewerBytes = s.viewerWidget()->imageCacheBytes();
    const qint64 sharedBytes = sharedPdfImageCacheBudget()->usedBytes();
    std::printf("[ figures  ] %s: viewer images %.1f MiB, shared budget %.1f MiB, process "
                "%lld MiB (peak %lld MiB)\n",
        when, viewerBytes / 1048576.0, sharedBytes / 1048576.0,
        (long long)processMemoryKiB("VmRSS") / 1024, (long long)processMemoryKiB("VmHWM") / 1024);
    EXPECT_LE(viewerBytes, pdfViewerImageCacheBytes) << when;
    EXPECT_LE(sharedBytes, sharedPdfImageCacheBudget()->limitBytes()) << when;
}

class DamagedDocument : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedDocument, ShowsItsStateSearchesMagnifiesAndKeepsToTheBudget)
{
    const DamagedCase& c = GetParam();
    ReportCapture reports;
    test::DebugPrintCapture prints;
    QElapsedTimer clock;
    clock.start();
    DamagedDocumentShell s(c.write);
    ASSERT_TRUE(s.waitForEndState(c.shows))
        << (c.shows == Shows::document ? "the document never showed" : "no error banner");
    std::printf("[ figures  ] end state after %lld ms\n", (long long)clock.elapsed());
    EmbeddedPdfViewer* v = s.pdfViewer();

    if (c.shows == Shows::errorBanner) {
        // Known at once, not only when the open gives up waiting for the engine.
        EXPECT_LT(clock.elapsed(), PdfDocument::defaultOpenDeadline.count());
        // The banner names the document and the file; nothing else of a document is published.
        PdfErrorBanner* banner = v->errorBanner();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(
            banner->findChild<QLabel*>(QStringLiteral("title"))->text(), "Handbook unavailable");
        EXPECT_EQ(banner->findChild<QLabel*>(QStringLiteral("message"))->text(),
            "Veloran couldn't load the Handbook PDF.");
        EXPECT_EQ(banner->findChild<QLabel*>(QStringLiteral("path"))->text(), s.cachedPath);
        EXPECT_EQ(reports.lines.filter("PDF load finished unsuccessfully for " + s.cachedPath + ".")
                      .size(),
            1);
        EXPECT_EQ(
            reports.lines.filter("(while rendering PDF file " + s.cachedPath + ")").size(), 1);
        EXPECT_FALSE(s.holder().textSearcher());
        EXPECT_FALSE(s.holder().documentRef().value());
        EXPECT_EQ(s.page()->pageIndicator()->indicator()->text(), std::nullopt) << "no badge";
        // The popover's search waits for a document; the glass shows the screen as it is.
        QTest::mouseClick(s.h->shell->pdfNavigationButton(), Qt::LeftButton);
        if (PdfNavigationPopoverBody* body = s.popover()) {
            body->selectTab(PdfNavigationTabId::search);
            EXPECT_EQ(body->searchTab()->loadedTab(), nullptr);
            QTest::keyClick(body, Qt::Key_Escape);
        }
        if (s.h->press(Qt::Key_L, Qt::MetaModifier)) {
            ASSERT_TRUE(s.glass());
            auto* lens = qobject_cast<PdfMagnifierContent*>(s.glass()->content());
            ASSERT_TRUE(lens);
            QTest::qWait(0);
            EXPECT_TRUE(lens->tiles().isEmpty());
        }
        EXPECT_TRUE(banner->isVisible());
        return;
    }

    // The document: its first page drawn, the badge counting its pages.
    EXPECT_EQ(s.viewer().pageCount(), c.pageCount);
    ASSERT_TRUE(s.waitForTiles());
    // (The page with the largest visible area is the current one: with pages of very different
    // sizes it need not be the first.)
    EXPECT_TRUE(test::waitFor(
        [&] {
            return s.page()->pageIndicator()->indicator()->text()
                == std::optional<QString>(QStringLiteral("%1 / %2")
                                              .arg(s.viewer().currentPageNumber().value_or(0))
                                              .arg(c.pageCount));
        },
        test::waitLimitMs));
    const QImage shown = s.viewerWidget()->viewport()->grab().toImage();
    const QRectF firstPage = s.viewer().documentToWidget(s.viewer().pageRect(0));
    EXPECT_EQ(shown.pixelColor(firstPage.center().toPoint()), QColor(Qt::white))
        << "the first page is drawn";
    expectImagesWithinBudget(s, "first page");

    // The search finds every match, wherever the page text was read.
    DocumentTextSearcher* searcher = s.search(c.query);
    ASSERT_TRUE(searcher);
    ASSERT_TRUE(test::waitFor(
        [&] {
            return !searcher->isSearching() && searcher->matches().size() == c.matchPages.size();
        },
        test::longWaitLimitMs))
        << searcher->matches().size() << " matches";
    QList<int> pages;
    for (const PdfTextMatch& match : searcher->matches())
        pages.append(match.pageNumber);
    EXPECT_EQ(pages, c.matchPages);
    qint64 helperKiB = 0;
    const QList<qint64> helperIds
        = qobject_cast<PdfTextSearch*>(searcher->textSearch())->helperProcessIds();
    for (const qint64 pid : helperIds)
        helperKiB += std::max<qint64>(0, processMemoryKiB("VmHWM", pid));
    std::printf("[ figures  ] search: %lld page-text helpers, their peak memory %lld MiB in all\n",
        (long long)helperIds.size(), (long long)helperKiB / 1024);
    EXPECT_TRUE(test::waitFor(
        [&] {
            return searcher->currentIndex() == 0
                && s.viewer().currentPageNumber() == c.matchPages.first();
        },
        test::waitLimitMs))
        << "the search jumps to its first match";
    QTest::keyClick(s.popover(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return !s.popover(); }, test::waitLimitMs));

    // The glass renders the pages under it.
    ASSERT_TRUE(s.h->press(Qt::Key_L, Qt::MetaModifier));
    ASSERT_TRUE(s.glass());
    auto* lens = qobject_cast<PdfMagnifierContent*>(s.glass()->content());
    ASSERT_TRUE(lens);
    EXPECT_TRUE(test::waitFor(
        [&] { return !lens->isRendering() && lens->tileBytes() > 0; }, test::waitLimitMs))
        << "the lens draws the page under it";

    // The closest zoom, here and on the last page: the images stay within their budgets.
    test::awaitTask(
        s.viewer().setZoom(s.viewer().centerPosition(), s.viewer().maxScale()), test::waitLimitMs);
    ASSERT_TRUE(s.waitForTiles());
    expectImagesWithinBudget(s, "closest zoom");
    EXPECT_TRUE(s.h->press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(test::waitFor(
        [&] { return s.viewer().currentPageNumber() == c.pageCount; }, test::waitLimitMs));
    ASSERT_TRUE(s.waitForTiles());
    EXPECT_TRUE(test::waitFor(
        [&] { return !lens->isRendering() && lens->tileBytes() > 0; }, test::waitLimitMs));
    expectImagesWithinBudget(s, "last page");
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedDocument, ::testing::ValuesIn(damagedCases()),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// --- what some documents add to the table --------------------------------------------------

TEST(DamagedDocumentInShell, AnOutlineThatLoopsIsLoggedAndTheTableOfContentStaysEmpty)
{
    DamagedDocumentShell s([](const QString&) { return damagedFixture("looping_outline.pdf"); });
    ASSERT_TRUE(s.waitForEndState(Shows::document));
    ASSERT_TRUE(s.waitForTiles());
    EXPECT_TRUE(test::waitFor(
        [&] { return s.logText().contains("] PDF outline unavailable: "); }, test::waitLimitMs));
    EXPECT_FALSE(s.holder().outline().value().has_value());
    // The table of content says so, and the document reads on.
    QTest::mouseClick(s.h->shell->pdfNavigationButton(), Qt::LeftButton);
    PdfNavigationPopoverBody* body = s.popover();
    ASSERT_TRUE(body);
    body->selectTab(PdfNavigationTabId::tableOfContent);
    EXPECT_EQ(body->outlineTab()->message()->text(),
        "Table of content becomes available once the PDF loads.");
    QTest::keyClick(body, Qt::Key_Escape);
    EXPECT_TRUE(s.h->press(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(test::waitFor([&] { return s.viewer().currentPageNumber() == 3; }));
}

TEST(DamagedDocumentInShell, LinksToPagesOutsideTheDocumentAreLoggedAndMoveNothing)
{
    DamagedDocumentShell s([](const QString&) { return damagedFixture("bad_link_targets.pdf"); });
    ASSERT_TRUE(s.waitForEndState(Shows::document));
    ASSERT_TRUE(test::waitFor(
        [&] { return s.viewer().document()->cachedLinks(0) != nullptr; }, test::waitLimitMs));
    PdfViewerController& c = s.viewer();
    const auto click = [&](int i) {
        const fx::Box b = fx::badLinkBox(i);
        const QPointF at
            = c.documentToWidget(c.pageSpaceToDocument(0, QRectF(b.x, b.y, b.w, b.h))).center();
        QTest::mouseClick(s.viewerWidget()->viewport(), Qt::LeftButton, {}, at.toPoint());
    };
    // The glass over the links tints them as the view does.
    ASSERT_TRUE(s.h->press(Qt::Key_L, Qt::MetaModifier));
    auto* lens = qobject_cast<PdfMagnifierContent*>(s.glass()->content());
    ASSERT_TRUE(lens);
    EXPECT_TRUE(test::waitFor([&] { return lens->tileBytes() > 0; }, test::waitLimitMs));
    ASSERT_TRUE(s.h->press(Qt::Key_L, Qt::MetaModifier));
    ASSERT_TRUE(test::waitFor([&] { return !s.glass(); }, test::waitLimitMs));

    for (int i : {0, 1, 2}) {
        click(i);
        ShellHarness::settle();
        EXPECT_FALSE(s.holder().navigationInFlight());
        EXPECT_EQ(c.currentPageNumber(), 1) << "link " << i;
    }
    QString log;
    EXPECT_TRUE(
        test::waitFor([&] { return (log = s.logText()).count("unable to follow PDF link") >= 2; },
            test::waitLimitMs));
    EXPECT_TRUE(log.contains("] EmbeddedPdfViewPage: unable to follow PDF link to page 0 (no page "
                             "0 in this document of 2 pages)."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("] EmbeddedPdfViewPage: unable to follow PDF link to page 100000 ("));
    EXPECT_EQ(log.count("unable to follow PDF link"), 2) << "a link to no page is no link";
    click(3);
    EXPECT_TRUE(test::waitFor([&] { return c.currentPageNumber() == 2; }, test::waitLimitMs))
        << "the document's good link still works";
}

TEST(DamagedDocumentInShell, TheFarEndOfAPage200InchesWideIsSearchedMagnifiedAndZoomed)
{
    DamagedDocumentShell s([](const QString&) { return damagedFixture("wide_page.pdf"); });
    ASSERT_TRUE(s.waitForEndState(Shows::document));
    ASSERT_TRUE(s.waitForTiles());
    DocumentTextSearcher* searcher = s.search(QString::fromLatin1(fx::widePageWord));
    ASSERT_TRUE(searcher);
    ASSERT_TRUE(
        test::waitFor([&] { return !searcher->isSearching() && searcher->matches().size() == 1; },
            test::waitLimitMs));
    // The jump brings the far end into view; then the closest zoom on the box beside it.
    EXPECT_TRUE(test::waitFor(
        [&] { return searcher->currentIndex() == 0 && s.viewer().currentPageNumber() == 2; },
        test::waitLimitMs));
    const QRectF match
        = s.viewer().pageSpaceToDocument(1, searcher->matches().first().bounds.value(0));
    EXPECT_TRUE(s.viewer().visibleRect().contains(match));
    QTest::keyClick(s.popover(), Qt::Key_Escape);
    const QRectF far = s.viewer().pageSpaceToDocument(
        1, QRectF(fx::widePageFarTextLeft, 200, 200, 100)); // the red box
    test::awaitTask(s.viewer().setZoom(far.center(), s.viewer().maxScale()), test::waitLimitMs);
    EXPECT_TRUE(s.viewer().visibleRect().intersects(far));
    ASSERT_TRUE(s.waitForTiles());
    const QImage shown = s.viewerWidget()->viewport()->grab().toImage();
    const QPointF red = s.viewer().documentToWidget(far.center());
    EXPECT_EQ(shown.pixelColor(red.toPoint()), QColor(Qt::red)) << "the far end is drawn";
    expectImagesWithinBudget(s, "far end at the closest zoom");

    ASSERT_TRUE(s.h->press(Qt::Key_L, Qt::MetaModifier));
    auto* lens = qobject_cast<PdfMagnifierContent*>(s.glass()->content());
    ASSERT_TRUE(lens);
    EXPECT_TRUE(test::waitFor(
        [&] { return !lens->isRendering() && lens->tileBytes() > 0; }, test::waitLimitMs));
    // A lens tile is no larger than the lens at its resolution, however wide the page.
    for (const PdfMagnifierContent::ShownTile& tile : lens->tiles())
        EXPECT_LE(qint64(tile.image.width()) * tile.image.height(), 4LL * 1024 * 1024);
    expectImagesWithinBudget(s, "far end under the glass");
}

} // namespace
