/*
 * Gives one link of the fixture PDF a new page index per table row and checks the page number the
 * link source reports, which counts from one while the file's index counts from zero.
 */
#include "pdf_test_support.h"
#include "pdfview/qpdf_link_source.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace veloran::test {
namespace {

// The fixture's second link on page 1 leads to page 2 ("/Dest [7 0 R /Fit]"); here its target
// is a remote-style page index instead.
TEST(QpdfLinkSource, RemoteStylePageIndexesBeyondAnyPageLeadNowhere)
{
    QFile fixture(fixturePdfPath());
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray original = fixture.readAll();
    struct Case
    {
        const char* index;
        std::optional<int> pageNumber;
    };
    // 2147483646 plus one is 2147483647, the largest 32-bit int; the next index would overflow,
    // and the last two rows do not fit an int to begin with.
    const Case cases[] = {
        {"0", 1},
        {"2", 3},
        {"2147483646", 2147483647},
        {"2147483647", std::nullopt},
        {"-2147483649", std::nullopt},
        {"9223372036854775807", std::nullopt},
    };
    const QTemporaryDir dir;
    for (const Case& c : cases) {
        QByteArray bytes = original;
        // The text must occur exactly once, so a changed fixture fails here and not as a wrong
        // page number.
        ASSERT_EQ(bytes.count("/Dest [7 0 R /Fit]"), 1);
        bytes.replace("/Dest [7 0 R /Fit]", QByteArray("/Dest [") + c.index + " /Fit]");
        const QString path
            = writeFile(dir, QStringLiteral("%1.pdf").arg(c.index), bytes.toStdString());
        QpdfLinkSource source(parseQpdfFile(path));
        const QList<PdfLink> links = source.linksOfPage(0);
        ASSERT_GE(links.size(), 2) << c.index;
        EXPECT_EQ(
            links[1].dest ? std::optional(links[1].dest->pageNumber) : std::nullopt, c.pageNumber)
            << c.index;
    }
}

} // namespace
} // namespace veloran::test
