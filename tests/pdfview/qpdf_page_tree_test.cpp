/*
 * Checks page lookup by index and by object against the list qpdf's own page helper gives. Each
 * case builds a 1000-page file, may damage it, and opens it once. Two separate trees then work on
 * that document, one finding pages and one finding indexes, so each count of resolved pages covers
 * one direction.
 */
#include "pdf_test_support.h"
#include "pdfview/qpdf_page_tree.h"

#include <gtest/gtest.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace veloran {
namespace {

using namespace veloran::test;

// The parsed document reads from bytes without copying it, so bytes is declared first: it is
// filled before the parse and destroyed after pdf.
struct Opened
{
    std::string bytes;
    QPDF pdf;
    explicit Opened(std::string b)
        : bytes(std::move(b))
    {
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("test", bytes.data(), bytes.size());
    }
    std::vector<QPDFObjGen> allPages()
    {
        std::vector<QPDFObjGen> objects;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
            objects.push_back(page.getObjectHandle().getObjGen());
        return objects;
    }
};

// The pages found one at a time are the ones the full list holds, and finding a few resolves
// a few page objects, not all of them.
TEST(QpdfPageTree, FindsPagesAndTheirIndexesThroughTheTree)
{
    const std::vector<QSizeF> sizes(1000, QSizeF(612, 792));
    struct Case
    {
        const char* name;
        std::function<std::string(std::string)> damage;
        size_t maxResolved;
    };
    const Case cases[] = {
        {"sound tree", [](std::string bytes) { return bytes; }, 12},
        {"a node without its count", // the full list stands in
            [](std::string bytes) {
                // Nine spaces replace the nine characters of "/Count 10", so the offsets in the
                // cross-reference table stay right.
                const size_t at = bytes.find("/Count 10 /Parent");
                return bytes.replace(at, 9, "         ");
            },
            1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(c.damage(buildPageTreePdf(sizes, 1)));
        // Taken from an undamaged build, so the expected ids do not depend on how qpdf copes with
        // the damage.
        const std::vector<QPDFObjGen> expected = Opened(buildPageTreePdf(sizes, 1)).allPages();
        QpdfPageTree tree(opened.pdf);
        for (const int index : {0, 1, 9, 10, 537, 999}) {
            SCOPED_TRACE(index);
            const std::optional<QPDFObjectHandle> page = tree.page(index);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->getObjGen(), expected[size_t(index)]);
        }
        EXPECT_FALSE(tree.page(1000));
        EXPECT_FALSE(tree.page(-1));
        EXPECT_LE(tree.resolvedPageCount(), c.maxResolved);

        QpdfPageTree fresh(opened.pdf);
        for (const int index : {999, 0, 420}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(fresh.indexOf(opened.pdf.getObject(expected[size_t(index)])), index);
        }
        // The catalog is an object of the file but not a page, so it has no index.
        EXPECT_FALSE(fresh.indexOf(opened.pdf.getRoot()));
        EXPECT_LE(fresh.resolvedPageCount(), c.maxResolved);
    }
}

} // namespace
} // namespace veloran
