#include "pdf_test_support.h"
#include "pdfview/pdf_document.h"
#include "pdfview/qpdf_file.h"
#include "pdfview/qpdf_outline.h"
#include "pdfview/qpdf_page_tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace veloran::test {
namespace {

QByteArray fixtureBytes()
{
    QFile file(fixturePdfPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The fixture's outline: 23 is the root, 24 "Chapter 1" with the children 25 and 26 (26 with
// the child 27), 28 "Chapter 2". Each damage keeps the file's length, so its cross-reference
// table stays right.
struct Case
{
    const char* name;
    const char* from;
    const char* to;
    bool walkable;
};

const Case cases[] = {
    {"sound", "", "", true},
    {"root is its own first entry", "/Type /Outlines /First 24 0 R",
        "/Type /Outlines /First 23 0 R", false},
    {"entry's child is its ancestor", "/First 27 0 R /Last 27 0 R", "/First 24 0 R /Last 27 0 R",
        false},
    {"entry is its own next sibling", "/Parent 24 0 R /Next 26 0 R", "/Parent 24 0 R /Next 25 0 R",
        false},
};

QByteArray damaged(const Case& c)
{
    QByteArray bytes = fixtureBytes();
    if (*c.from) {
        EXPECT_EQ(bytes.count(c.from), 1) << c.name;
        bytes.replace(c.from, c.to);
    }
    return bytes;
}

QList<PdfOutlineNode> readOutline(const QByteArray& bytes)
{
    const QTemporaryDir dir;
    return readQpdfOutline(*parseQpdfFile(writeFile(dir, "outline.pdf", bytes.toStdString())));
}

bool readsAsDamaged(const QByteArray& bytes)
{
    try {
        (void)readOutline(bytes);
        return false;
    } catch (const QpdfOutlineDamaged&) {
        return true;
    }
}

TEST(QpdfOutline, FindsOutlinesThatLeadBackToTheirOwnEntries)
{
    for (const Case& c : cases)
        EXPECT_EQ(!readsAsDamaged(damaged(c)), c.walkable) << c.name;
    EXPECT_TRUE(readOutline(
        QByteArrayLiteral(
            "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"))
                    .isEmpty());
    // What qpdf cannot read at all never reaches the outline: the document does not open.
    EXPECT_ANY_THROW(readOutline(QByteArrayLiteral("not a PDF")));
}

// Resolving every entry's destination up front loaded the pages and named destinations of a
// long manual (seconds and a hundred megabytes), holding the file from the viewer meanwhile.
TEST(QpdfOutline, ReadingTheOutlineLoadsNoPageItLeadsTo)
{
    const QTemporaryDir dir;
    const std::shared_ptr<QpdfFile> file = parseQpdfFile(
        writeFile(dir, "long.pdf", pdf_fixtures::buildLargePdf(300, /*outline=*/true)));
    const QList<PdfOutlineNode> outline = readQpdfOutline(*file);
    ASSERT_FALSE(outline.isEmpty());
    EXPECT_EQ(file->lock().pages.resolvedPageCount(), 0u);
    ASSERT_TRUE(outline.first().entry);
    const std::optional<PdfDest> dest = readQpdfOutlineDest(*file, *outline.first().entry);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->pageNumber, 1);
    // What names no entry of the file leads nowhere.
    for (const PdfOutlineEntryRef stranger :
        {PdfOutlineEntryRef {999999, 0}, PdfOutlineEntryRef {-1, 0}, PdfOutlineEntryRef {1, 70000}})
        EXPECT_FALSE(readQpdfOutlineDest(*file, stranger)) << stranger.object;
}

// The engine's bookmark model recursed until the stack ran out on such files, taking the
// application with it, and qpdf's outline helpers grew without end: the load now fails.
TEST(QpdfOutline, ADocumentWithALoopingOutlineFailsItsOutlineLoad)
{
    const QTemporaryDir dir;
    for (const Case& c : cases) {
        const QByteArray bytes = damaged(c);
        const PdfDocumentRef document = openPdf(writeFile(
            dir, QString::fromLatin1(c.name).replace(' ', '-') + ".pdf", bytes.toStdString()));
        ASSERT_TRUE(document) << c.name;
        const QString error = awaitTask(errorOf(document->loadOutline()));
        EXPECT_EQ(error.isEmpty(), c.walkable) << c.name << ": " << error.toStdString();
        if (c.walkable) {
            EXPECT_EQ(awaitTask(document->loadOutline()).size(), 2) << c.name;
        }
    }
}

} // namespace
} // namespace veloran::test
