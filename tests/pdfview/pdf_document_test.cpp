#include "pdf_test_support.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_worker.h"
#include "support/wait.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <malloc.h>
#include <thread>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

TEST(PdfFixture, CommittedFileMatchesItsGenerator)
{
    QFile file(fixturePdfPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    const std::string generated = fx::buildFixturePdf();
    EXPECT_EQ(committed.toStdString(), generated)
        << "run tools/pdf_fixtures/generate after changing the generator";
}

// A large file opens without being read whole first: the engine reads what its first pages
// need from the open file (the progress tells what it read), and the whole file's bytes come
// to its other readers afterwards.
TEST(PdfDocument, OpensALargeFileReadingOnlyWhatItsFirstPagesNeed)
{
    using fx::PdfBuilder;
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    // A picture of 12 MB on the last page, as a photograph or a map is in a real document.
    const int side = 2000;
    const int picture = pdf.add(PdfBuilder::stream("/Type /XObject /Subtype /Image /Width "
            + std::to_string(side) + " /Height " + std::to_string(side)
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
        std::string(size_t(side) * side * 3, '\x7f')));
    const int drawing = pdf.add(PdfBuilder::stream("", "q 200 0 0 200 0 0 cm /Im1 Do Q"));
    const int empty = pdf.add(PdfBuilder::stream("", "0 0 m"));
    std::string kids;
    for (int i = 0; i < 3; ++i) {
        const bool last = i == 2;
        kids += PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(pages)
                    + " /MediaBox [0 0 612 792] /Resources << "
                    + (last ? "/XObject << /Im1 " + PdfBuilder::ref(picture) + " >> " : "")
                    + ">> /Contents " + PdfBuilder::ref(last ? drawing : empty) + " >>"))
            + " ";
    }
    pdf.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>");
    QTemporaryDir dir;
    const QString path = writeFile(dir, "pictures.pdf", pdf.finish(catalog));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();

    QList<qint64> progress;
    PdfOpenResult opened
        = awaitTask(PdfDocument::open(path, [&](qint64 done, qint64) { progress.append(done); }));
    ASSERT_TRUE(opened.document) << opened.error.toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), whole.size());
    const qint64 readBeforeTheEnd = *std::max_element(progress.begin(), progress.end() - 1);
    EXPECT_LT(readBeforeTheEnd, 1024 * 1024) << "of " << whole.size() << " bytes";
    EXPECT_EQ(renderWholePage(opened.document, 0).pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(opened.document->bytes(), whole);
}

// The labels are not read by the open (their own parse of the file): until asked for, the
// pages go by their numbers.
TEST(PdfDocument, OpensOnceWithSizesAndLabels)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), int(fx::fixturePages.size()));
    for (int i = 0; i < doc->pageCount(); ++i)
        EXPECT_EQ(doc->pageSize(i), QSizeF(fx::fixturePages[i].w, fx::fixturePages[i].h));
    EXPECT_EQ(doc->pageLabel(0), "1") << "the open read the labels";
    awaitTask(doc->loadPageLabels());
    EXPECT_EQ(doc->pageLabel(0), "i");
    EXPECT_EQ(doc->pageLabel(1), "1");
    EXPECT_EQ(doc->pageLabel(4), "4");
    EXPECT_EQ(doc->pageSize(5), QSizeF());
    EXPECT_GT(doc->fileSize(), 0);

    const PdfDocumentRef again = openPdf(fixturePdfPath());
    EXPECT_NE(doc->id(), again->id()) << "image caches key on the document id";
}

TEST(PdfDocument, ReportsWhyAFileDoesNotOpen)
{
    QTemporaryDir dir;
    const struct
    {
        QString path;
        const char* error;
    } cases[] = {
        {dir.filePath("missing.pdf"), "file not found"},
        {writeFile(dir, "text.pdf", "this is not a PDF"), "not a valid PDF file"},
        {dir.path(), "file not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const PdfOpenResult result = awaitTask(PdfDocument::open(c.path));
        EXPECT_FALSE(result.document);
        EXPECT_EQ(result.error.toStdString(), c.error);
    }
}

TEST(PdfDocument, ReadsTheOutlineTree)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    const QList<PdfOutlineNode> outline = awaitTask(doc->loadOutline());
    // The bookmark model keeps XYZ positions; fit destinations arrive as the page's top.
    // Each entry says where it leads when followed.
    const QList<PdfOutlineNode> expected = {
        {"Chapter 1", PdfDest::xyz(1, 0, 792),
            {{"Section 1.1", PdfDest::xyz(2, 72, 700), {}},
                {"Section 1.2", PdfDest::xyz(3, 0, 595),
                    {{"Subsection 1.2.1", PdfDest::xyz(4, 50, 450, 2), {}}}}}},
        {"Chapter 2", std::nullopt,
            {{"Appendix", PdfDest::xyz(5, 0, 792), {}}, {"Appendix", PdfDest::xyz(4, 0, 500), {}}}},
    };
    EXPECT_EQ(followedOutline(doc, outline), expected);
}

// A long document whose pages differ: landscape from page 301, one odd page at 451.
std::vector<QSizeF> mixedPageSizes()
{
    std::vector<QSizeF> sizes(600, QSizeF(612, 792));
    for (size_t i = 300; i < sizes.size(); ++i)
        sizes[i] = QSizeF(792, 612);
    sizes[450] = QSizeF(300, 500);
    return sizes;
}

TEST(PdfDocument, OpensWithoutMeasuringEveryPageAndLearnsTheRestAfterwards)
{
    QTemporaryDir dir;
    const std::vector<QSizeF> sizes = mixedPageSizes();
    const QString path = writeFile(dir, "mixed.pdf", buildPageTreePdf(sizes, 450));

    // The gate queues behind the open, so nothing measured after it has run yet.
    auto opening = PdfDocument::open(path);
    PdfWorkerGate gate(PdfWorkPriority::text);
    const PdfDocumentRef doc = awaitTask(std::move(opening)).document;
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), int(sizes.size()));
    EXPECT_LE(doc->sizes().measuredCount(), 8) << "opening measured pages the view does not need";
    EXPECT_FALSE(doc->sizes().isComplete());
    EXPECT_EQ(doc->pageSize(450), QSizeF(612, 792)) << "a page not yet measured is estimated";
    QSignalSpy changes(&doc->sizes(), &PdfPageSizes::changed);

    // Drawing a page measures it before the others.
    PdfRenderRequest request;
    request.document = doc;
    request.pageIndex = 450;
    request.fullSize = QSize(61, 79);
    auto drawing = PdfWorker::instance().renderImage(request);
    gate.release();
    EXPECT_FALSE(awaitTask(std::move(drawing)).isNull());
    EXPECT_TRUE(doc->sizes().isMeasured(450));
    EXPECT_EQ(doc->pageSize(450), QSizeF(300, 500));

    ASSERT_TRUE(waitFor([&] { return doc->sizes().isComplete(); }, 20000));
    EXPECT_GE(changes.count(), 1);
    for (size_t i = 0; i < sizes.size(); ++i)
        ASSERT_EQ(doc->pageSize(int(i)), sizes[i]) << "page index " << i;
    EXPECT_EQ(doc->pageSizes(), QList<QSizeF>(sizes.begin(), sizes.end()));
}

// Labels are read with their own parser; they read as the engine reads them, every style.
TEST(PdfDocument, ReadsPageLabelsAsTheEngineDoes)
{
    QTemporaryDir dir;
    std::string styled = buildPageTreePdf(std::vector<QSizeF>(60, QSizeF(200, 300)), 1);
    styled.replace(styled.find("<< /Type /Catalog "), 18,
        "<< /Type /Catalog /PageLabels << /Nums [0 << /S /r >> 3 << /S /D /St 5 >> "
        "6 << /S /A /P (App-) >> 40 << /S /a /St 27 >> 45 << /P (X) >> 47 << /S /R /St 1999 >> "
        "52 << /S /D /P (p\\xe9.) >> ] >> ");
    for (const QString& path : {fixturePdfPath(), writeFile(dir, "labels.pdf", styled),
             writeFile(dir, "plain.pdf", buildPageTreePdf({QSizeF(200, 300)}, 0))}) {
        SCOPED_TRACE(path.toStdString());
        const PdfDocumentRef doc = openPdf(path);
        ASSERT_TRUE(doc);
        awaitTask(doc->loadPageLabels());
        // The engine is asked on the PDF worker, like every engine call: it is not thread-safe,
        // and the document measures its pages there meanwhile.
        const QStringList labels = awaitTask(PdfWorker::instance().run<QStringList>(
            PdfWorkPriority::text, std::function<QStringList()>([path] {
                QPdfDocument engine;
                QStringList all;
                if (engine.load(path) == QPdfDocument::Error::None) {
                    for (int i = 0; i < engine.pageCount(); ++i)
                        all.append(engine.pageLabel(i));
                }
                return all;
            })));
        ASSERT_EQ(labels.size(), doc->pageCount());
        for (int i = 0; i < doc->pageCount(); ++i) {
            const QString& expected = labels[i];
            EXPECT_EQ(doc->pageLabel(i), expected.isEmpty() ? QString::number(i + 1) : expected)
                << "page index " << i;
        }
    }
}

TEST(PdfDocument, ReadsTheOutlineAndLinksWhileThePdfWorkerIsBusy)
{
    QTemporaryDir dir;
    const PdfDocumentRef doc
        = openPdf(writeFile(dir, "mixed.pdf", buildPageTreePdf(mixedPageSizes(), 450)));
    ASSERT_TRUE(doc);
    PdfWorkerGate gate(PdfWorkPriority::lens);
    // The outline leads to the top of page 451 and comes while the worker stays held.
    const QList<PdfOutlineNode> outline = awaitTask(doc->loadOutline());
    const QList<PdfOutlineNode> expected = {{"Target", PdfDest::xyz(451, 0, 500), {}}};
    EXPECT_EQ(followedOutline(doc, outline), expected);
    // So do the links: the worker draws pages meanwhile.
    bool linksRead = false;
    QList<PdfLink> links;
    auto reading = doc->loadLinks(0).then([&](QList<PdfLink> read) {
        links = std::move(read);
        linksRead = true;
    });
    EXPECT_TRUE(waitFor([&] { return linksRead; }));
    gate.release();
    ASSERT_TRUE(waitFor([&] { return linksRead; }));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].dest, PdfDest::xyz(451, 0, 500));
}

// Qt's painting fills large areas on the shared pool and waits for it on the GUI thread: a
// read of ours queued there behind long jobs would hold the window as long.
TEST(PdfDocument, ReadsItsFileWhileQtsSharedPoolIsBusy)
{
    QThreadPool& shared = *QThreadPool::globalInstance();
    QSemaphore held;
    const int threads = shared.maxThreadCount();
    for (int i = 0; i < threads; ++i)
        shared.start([&held] { held.acquire(); });
    const auto release = qScopeGuard([&] {
        held.release(threads);
        shared.waitForDone();
    });
    QTemporaryDir dir;
    const PdfDocumentRef doc
        = openPdf(writeFile(dir, "mixed.pdf", buildPageTreePdf(mixedPageSizes(), 450)));
    ASSERT_TRUE(doc);
    // Each takes a moment; a failure would wait for the held pool for ever.
    const int limit = 10000 * sanitizerSlowdown;
    EXPECT_EQ(awaitTask(doc->loadOutline(), limit).size(), 1);
    EXPECT_EQ(awaitTask(doc->loadLinks(0), limit).size(), 1);
    awaitTask(doc->loadPageLabels(), limit);
    doc->bytesLoaded();
    EXPECT_TRUE(waitFor([&] { return doc->hasBytes(); }, limit));
}

TEST(PdfDocument, ReadsLinksWithTheirDestinations)
{
    const PdfDocumentRef doc = openPdf(fixturePdfPath());
    const QList<PdfLink> links = awaitTask(doc->loadLinks(0));
    const auto box = [](int i) { return QList<QRectF> {QRectF(72 + i * 60, 588, 40, 14)}; };
    const QList<PdfLink> expected = {
        {box(0), PdfDest::xyz(3, 100, 500, std::nullopt), {}},
        {box(1), PdfDest {2, PdfDestCommand::fit, {}}, {}},
        {box(2), PdfDest {4, PdfDestCommand::fitH, {300.0}}, {}},
        {box(3), PdfDest::xyz(5, 72, 300, std::nullopt), {}}, // named destination
        {box(4), std::nullopt, QUrl("https://example.org/docs?q=1")},
        {box(5), std::nullopt, QUrl("mailto:help@example.org")},
        {box(6), std::nullopt, QUrl("file:///etc/hosts")},
    };
    ASSERT_EQ(links.size(), expected.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i].rects, expected[i].rects);
        EXPECT_EQ(links[i].dest, expected[i].dest);
        EXPECT_EQ(links[i].url, expected[i].url);
    }
    ASSERT_NE(doc->cachedLinks(0), nullptr);
    EXPECT_EQ(*doc->cachedLinks(0), links);
    EXPECT_TRUE(awaitTask(doc->loadLinks(1)).isEmpty());
    EXPECT_FALSE(awaitTask(errorOf(doc->loadLinks(5))).isEmpty());
}

TEST(PdfDocument, ReadsLinksOfTurnedAndCroppedPagesWhereTheEngineDrawsThem)
{
    QTemporaryDir dir;
    const PdfDocumentRef doc = openPdf(writeFile(dir, "unusual.pdf", fx::buildUnusualPagesPdf()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), fx::unusualPageCount);
    // Shown sizes: turned, cut to the crop box; the page that is no page stands in with the
    // size of the one before it.
    EXPECT_EQ(doc->pageSize(1), QSizeF(fx::turnedH, fx::turnedW));
    const QSizeF cropped(
        fx::cropBox.right - fx::cropBox.left, fx::cropBox.top - fx::cropBox.bottom);
    EXPECT_EQ(doc->pageSize(2), cropped);
    EXPECT_EQ(doc->pageSize(fx::brokenPageIndex), cropped);

    // Each link lies over the red box it was written over, as the engine draws the page.
    struct Case
    {
        int pageIndex;
        QSizeF linkSize;
    };
    for (const Case& c : {Case {1, QSizeF(40, 80)}, Case {2, QSizeF(80, 40)}}) {
        SCOPED_TRACE(c.pageIndex);
        const QList<PdfLink> links = awaitTask(doc->loadLinks(c.pageIndex));
        ASSERT_EQ(links.size(), 1);
        ASSERT_EQ(links[0].rects.size(), 1);
        const QRectF r = links[0].rects[0];
        EXPECT_EQ(r.size(), c.linkSize);
        const QImage page = renderWholePage(doc, c.pageIndex);
        ASSERT_FALSE(page.isNull());
        for (const QPointF p : {r.center(), r.topLeft() + QPointF(3, 3),
                 r.bottomRight() - QPointF(3, 3), r.topRight() + QPointF(-3, 3)})
            EXPECT_EQ(QColor(page.pixel(p.toPoint())), QColor(Qt::red)) << p.x() << "," << p.y();
        EXPECT_EQ(QColor(page.pixel((r.topLeft() - QPointF(3, 3)).toPoint())), QColor(Qt::white));
        EXPECT_EQ(links[0].dest, (PdfDest {1, PdfDestCommand::fit, {}}));
    }

    // Destinations as the shown page reads them (origin at its bottom-left corner).
    const QList<PdfLink> links = awaitTask(doc->loadLinks(0));
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].dest, PdfDest::xyz(2, 450, 300));
    EXPECT_EQ(links[1].dest, PdfDest::xyz(3, 200, 350));
    EXPECT_EQ(links[2].dest, (PdfDest {2, PdfDestCommand::fitV, {450.0}}));
}

TEST(PdfDocument, APageTheEngineCannotDrawRendersNull)
{
    QTemporaryDir dir;
    const PdfDocumentRef doc = openPdf(writeFile(dir, "unusual.pdf", fx::buildUnusualPagesPdf()));
    ASSERT_TRUE(doc);
    EXPECT_FALSE(renderWholePage(doc, fx::brokenPageIndex - 1).isNull());
    EXPECT_TRUE(renderWholePage(doc, fx::brokenPageIndex).isNull());
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Pages that each write a line in fonts of their own, as a long manual's chapters do: the
// engine keeps every font it has loaded until the document closes.
std::string buildManyFontsPdf(int pages, int fontsPerPage)
{
    fx::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    std::string kids;
    for (int page = 0; page < pages; ++page) {
        std::string fonts, content = "BT 12 TL 36 750 Td\n";
        for (int f = 0; f < fontsPerPage; ++f) {
            static const char* const faces[] = {"Helvetica", "Times-Roman", "Courier",
                "Helvetica-Bold", "Times-Italic", "Courier-Oblique"};
            const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /"
                + std::string(faces[f % 6]) + " /Encoding /WinAnsiEncoding >>");
            fonts += " /F" + std::to_string(f) + " " + fx::PdfBuilder::ref(font);
            content += "/F" + std::to_string(f) + " 10 Tf (Page " + std::to_string(page + 1)
                + " line " + std::to_string(f) + " of the text) ' \n";
        }
        content += "ET";
        const int stream = pdf.add(fx::PdfBuilder::stream("", content));
        const int object = pdf.add("<< /Type /Page /Parent " + fx::PdfBuilder::ref(root)
            + " /MediaBox [0 0 612 792] /Resources << /Font <<" + fonts + " >> >> /Contents "
            + fx::PdfBuilder::ref(stream) + " >>");
        kids += fx::PdfBuilder::ref(object) + " ";
    }
    pdf.set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + fx::PdfBuilder::ref(root) + " >>");
    return pdf.finish(catalog);
}

TEST(PdfDocument, ClosingADocumentGivesTheMemoryOfItsEngineBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator holds freed memory in its quarantine";
#endif
    QTemporaryDir dir;
    const QString path = writeFile(dir, "fonts.pdf", buildManyFontsPdf(200, 50));
    drainPdfWorker();
    // Earlier cases' documents hand their memory back on a thread of their own; trimming here
    // first keeps that from shrinking the growth measured below.
    malloc_trim(0);
    const qint64 before = residentBytes();
    qint64 grown = 0;
    std::weak_ptr<PdfDocument> closed;
    {
        const PdfDocumentRef doc = openPdf(path);
        ASSERT_TRUE(doc);
        // Every page's text read on the worker, as a search does.
        const int characters
            = awaitTask(PdfWorker::instance().run<int>(PdfWorkPriority::text,
                            [doc] {
                                int n = 0;
                                for (int page = 0; page < doc->pageCount(); ++page)
                                    n += int(doc->engineDocument()->getAllText(page).text().size());
                                return n;
                            }),
                60000);
        EXPECT_GT(characters, 0);
        grown = residentBytes() - before;
        closed = doc;
    }
    drainPdfWorker();
    ASSERT_TRUE(closed.expired());
    ASSERT_GT(grown, qint64(10) << 20) << "the engine should hold the fonts of every page read";
    EXPECT_TRUE(test::waitFor([&] { return residentBytes() - before < grown / 4; }, 30000))
        << "resident memory grew by " << (grown >> 20) << " MiB with the document open and still "
        << ((residentBytes() - before) >> 20) << " MiB after closing it";
}

TEST(PdfDocument, ClosingOnTheGuiThreadLeavesTheEngineTeardownToTheWorker)
{
    QTemporaryDir dir;
    PdfDocumentRef doc = openPdf(writeFile(dir, "fonts.pdf", buildManyFontsPdf(20, 10)));
    ASSERT_TRUE(doc);
    drainPdfWorker();
    std::atomic<QThread*> destroyedOn = nullptr;
    QObject::connect(doc->engineDocument(), &QObject::destroyed,
        [&destroyedOn] { destroyedOn = QThread::currentThread(); });
    std::weak_ptr<PdfDocument> closed = doc;
    {
        // While the worker is busy the GUI thread drops the last reference and goes on at once:
        // the engine is freed later, on the worker.
        PdfWorkerGate gate(PdfWorkPriority::lens);
        doc.reset();
        EXPECT_TRUE(closed.expired());
        EXPECT_EQ(destroyedOn.load(), nullptr) << "the engine was freed on the closing thread";
    }
    ASSERT_TRUE(test::waitFor([&] { return destroyedOn.load() != nullptr; }));
    EXPECT_NE(destroyedOn.load(), QThread::currentThread());
}

TEST(PdfDocument, MeasuringPagesAfterTheOpenStepsAsideForAPageToDraw)
{
    QTemporaryDir dir;
    const std::vector<QSizeF> sizes(20000, QSizeF(612, 792));
    const PdfDocumentRef doc = openPdf(writeFile(dir, "long.pdf", buildPageTreePdf(sizes, 0, 50)));
    ASSERT_TRUE(doc);
    // The measuring starts once a page has been drawn.
    renderWholePage(doc, 0);
    // A page to draw comes while the background measuring is under way (from another thread,
    // so the worker is in the middle of it), and starts after one more page at most. The count
    // is read again once the page is asked for: a loaded machine may stop the requesting thread
    // between its first reading and the request, while the measuring goes on.
    std::promise<std::pair<int, int>> counts;
    std::atomic<int> atPosted = -1;
    std::thread requester([&] {
        const PdfPageSizes& measured = doc->sizes();
        while (measured.measuredCount() < 1000 && !measured.isComplete())
            std::this_thread::yield();
        const int atRequest = measured.measuredCount();
        PdfWorker::instance().runDetached(PdfWorkPriority::viewer, [&counts, &measured, atRequest] {
            counts.set_value({atRequest, measured.measuredCount()});
        });
        atPosted = measured.measuredCount();
    });
    std::future<std::pair<int, int>> result = counts.get_future();
    ASSERT_TRUE(waitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    requester.join();
    const auto [atRequest, atStart] = result.get();
    ASSERT_LT(atRequest, int(sizes.size())) << "the measuring ended before the request";
    EXPECT_LE(atStart - atPosted.load(), 2) << "the page waited while the measuring went on";
}

} // namespace
} // namespace veloran
