// The PDF view component over the damaged documents of tools/pdf_fixtures: what the document
// wrapper makes of each. How the reader shows them is in
// scenarios/damaged_documents_shell_web_test.

#include "engine/background_pool.h"
#include "pdf_test_support.h"
#include "pdfview/pdf_document.h"
#include "tools/pdf_fixtures/damaged_pdf_fixtures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

QString damagedPath(const std::string& name)
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/damaged/") + QString::fromStdString(name);
}

TEST(PdfDamagedFixtures, CommittedFilesMatchTheirGenerator)
{
    for (const auto& [name, bytes] : fx::damagedFixtures()) {
        QFile file(damagedPath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll().toStdString(), bytes)
            << name << ": run tools/pdf_fixtures/generate after changing the generator";
    }
}

TEST(PdfDamagedFixtures, TheEncryptedDocumentOpensOnlyWithItsPassword)
{
    // The fixture is a real encrypted document, not just one the engine refuses.
    QFile file(damagedPath("encrypted.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument engine;
    engine.setPassword(QString::fromLatin1(fx::encryptedUserPassword));
    engine.load(&buffer);
    ASSERT_EQ(engine.status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(engine.getAllText(0).text(), QString::fromLatin1(fx::encryptedPageText));

    const PdfOpenResult result = awaitTask(PdfDocument::open(damagedPath("encrypted.pdf")));
    EXPECT_FALSE(result.document);
    EXPECT_EQ(result.error, "the document needs a password");
}

// `pages` blank pages whose tree claims `claimed`, each carrying a long array that the open's
// page-tree walk reads through (a few milliseconds a page).
std::string slowPagesClaimingMore(int pages, int claimed)
{
    fx::PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    std::string padding = " /Padding [";
    for (int i = 0; i < 20000; ++i)
        padding += " 0";
    padding += "]";
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        kids += fx::PdfBuilder::ref(pdf.add("<< /Type /Page /Parent " + fx::PdfBuilder::ref(tree)
                    + " /MediaBox [0 0 612 792]" + padding + " >>"))
            + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(claimed) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + fx::PdfBuilder::ref(tree) + " >>");
    return pdf.finish(catalog);
}

TEST(PdfDamagedDocument, WhatOpensAndWhatDoesNot)
{
    QTemporaryDir dir;
    QFile whole(fixturePdfPath());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const std::string fixture = whole.readAll().toStdString();
    struct Case
    {
        std::string name;
        QString path;
        int pageCount; // 0: it does not open
    };
    std::vector<Case> cases = {
        {"broken cross-reference table", damagedPath("broken_xref.pdf"), 5},
        {"zero pages", damagedPath("zero_pages.pdf"), 0},
        {"wide page", damagedPath("wide_page.pdf"), 3},
        // The engine would walk it for ever, and every other document's engine calls with it.
        {"a page tree 3,000 levels deep",
            writeFile(dir, "deep.pdf", fx::buildDeepPageTreePdf(3000)), 0},
        {"a page tree 65 levels deep", writeFile(dir, "deep65.pdf", fx::buildDeepPageTreePdf(65)),
            0},
        {"a page tree 64 levels deep", writeFile(dir, "deep64.pdf", fx::buildDeepPageTreePdf(64)),
            1},
        // The pages that are there, not what the tree claims.
        {"a page tree claiming 999,999 pages of 26",
            writeFile(dir, "claims.pdf", fx::buildManyPagesPdf(26, 999999)), 26},
        // The same with pages slow to read, past the open's time budget for its walk on any
        // machine: a claim beyond what the file has room for is not believed.
        {"a page tree claiming 999,999 pages of 26 slow to read",
            writeFile(dir, "claims-slow.pdf", slowPagesClaimingMore(26, 999999)), 26},
        // qpdf loses the whole stream, and with it the tree; the engine would read this one,
        // but what qpdf cannot read is not given to the engine.
        {"a page tree in an object stream counting one object too many",
            writeFile(dir, "extra.pdf",
                fx::buildDamagedObjectStreamPdf(64, fx::ObjectStreamDamage::oneObjectTooMany)),
            0},
        {"an empty file", writeFile(dir, "empty.pdf", ""), 0},
    };
    for (int tenths = 1; tenths <= 9; ++tenths) {
        const QString name = QStringLiteral("cut%1.pdf").arg(tenths);
        cases.push_back({"cut at " + std::to_string(tenths) + " tenths",
            writeFile(dir, name, fx::truncatedPdf(fixture, tenths)), 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfOpenResult result = awaitTask(PdfDocument::open(c.path));
        if (c.pageCount == 0) {
            EXPECT_FALSE(result.document);
            EXPECT_FALSE(result.error.isEmpty());
            continue;
        }
        ASSERT_TRUE(result.document) << result.error.toStdString();
        EXPECT_EQ(result.document->pageCount(), c.pageCount);
    }
}

// Files the engine reads for ever, holding every other document's engine calls meanwhile.
TEST(PdfDamagedDocument, AFileTheEngineWouldNeverFinishIsRefusedBeforeTheEngineSeesIt)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"deep.pdf", fx::buildDeepPageTreePdf(3000), "the page tree is deeper than 64 levels"},
        // Too wide to walk whole first, but the path to the first page is walked.
        {"wide-deep.pdf", fx::buildWideDeepPageTreePdf(3000, 2500),
            "the page tree is deeper than 64 levels"},
        // qpdf finds no page tree in these (its recovery drops the stream); the engine misreads
        // the stream's header.
        {"garbled.pdf", fx::buildDamagedObjectStreamPdf(5, fx::ObjectStreamDamage::garbledHeader),
            "the document has no page tree that can be read"},
        {"garbled-deep.pdf",
            fx::buildDamagedObjectStreamPdf(3000, fx::ObjectStreamDamage::garbledHeader),
            "the document has no page tree that can be read"},
        {"extra-deep.pdf",
            fx::buildDamagedObjectStreamPdf(3000, fx::ObjectStreamDamage::oneObjectTooMany),
            "the document has no page tree that can be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const PdfOpenResult result = awaitTask(PdfDocument::open(writeFile(dir, c.name, c.bytes)));
        EXPECT_FALSE(result.document);
        EXPECT_EQ(result.error.toStdString(), c.error);
        EXPECT_LT(clock.elapsed(), 10000);
        // The worker is free for the next document at once.
        EXPECT_TRUE(openPdf(fixturePdfPath()));
    }
}

TEST(PdfDamagedDocument, LabelsBeyondTheirBoundsFallBackToThePageNumber)
{
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    const PdfDocumentRef doc = openPdf(writeFile(dir, "labels.pdf", fx::buildHugeLabelStartPdf()));
    ASSERT_TRUE(doc);
    awaitTask(doc->loadPageLabels());
    // Counted from 10^12, roman numerals and letters would be a billion characters long.
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(doc->pageCount(), 5);
    EXPECT_EQ(doc->pageLabel(0), "1");
    EXPECT_EQ(doc->pageLabel(1), "2");
    EXPECT_EQ(doc->pageLabel(2), "3");
    EXPECT_EQ(doc->pageLabel(3), "4");
    EXPECT_EQ(doc->pageLabel(4), "iv");
}

TEST(PdfDamagedDocument, AFailedOpenLeavesNoThreadOfItsOwnRunning)
{
    // The engine refuses the file at once (no header), while qpdf reads all of its 8 MB
    // looking for objects: the open ends only when that read has.
    QTemporaryDir dir;
    std::string bytes = fx::buildManyPagesPdf(3);
    bytes.replace(0, 5, "%XYZ-");
    bytes.insert(bytes.size() / 2, std::string(8 << 20, ' '));
    const QString path = writeFile(dir, "headless.pdf", bytes);
    backgroundPool().waitForDone();
    const PdfOpenResult result = awaitTask(PdfDocument::open(path), 60000);
    EXPECT_FALSE(result.document);
    EXPECT_EQ(backgroundPool().activeThreadCount(), 0);
}

TEST(PdfDamagedDocument, AnOutlineThatLoopsFailsToLoadInsteadOfRunningForever)
{
    const PdfDocumentRef looping = openPdf(damagedPath("looping_outline.pdf"));
    ASSERT_TRUE(looping);
    const QString error = awaitTask(errorOf(looping->loadOutline()));
    EXPECT_TRUE(error.contains("loop")) << error.toStdString();
    // The worker is free for the next job: the page draws, and its links (none) are read
    // without walking the outline.
    EXPECT_FALSE(renderWholePage(looping, 0).isNull());
    EXPECT_TRUE(awaitTask(looping->loadLinks(0)).isEmpty());
    // A sound outline in a damaged file still reads.
    const PdfDocumentRef recovered = openPdf(damagedPath("broken_xref.pdf"));
    const QList<PdfOutlineNode> outline = awaitTask(recovered->loadOutline());
    ASSERT_EQ(outline.size(), 2);
    EXPECT_EQ(outline[0].title, "Chapter 1");
}

TEST(PdfDamagedDocument, LinksToPagesOutsideTheDocumentKeepTheirPageNumbers)
{
    const PdfDocumentRef doc = openPdf(damagedPath("bad_link_targets.pdf"));
    ASSERT_TRUE(doc);
    const QList<PdfLink> links = awaitTask(doc->loadLinks(0));
    ASSERT_EQ(links.size(), fx::badLinkCount);
    // Page indexes −1 and 99999 as the file writes them: pages 0 and 100000, which a
    // navigation refuses; an object that is not a page gives no destination.
    ASSERT_TRUE(links[0].dest);
    EXPECT_EQ(links[0].dest->pageNumber, 0);
    ASSERT_TRUE(links[1].dest);
    EXPECT_EQ(links[1].dest->pageNumber, 100000);
    EXPECT_FALSE(links[2].dest);
    EXPECT_FALSE(links[2].url.isValid());
    ASSERT_TRUE(links[3].dest);
    EXPECT_EQ(links[3].dest->pageNumber, 2);
}

} // namespace
} // namespace veloran
