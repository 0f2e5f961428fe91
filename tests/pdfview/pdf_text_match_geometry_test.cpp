/*
 * The test searches a page's text for words, has the matching ranges measured as boxes, and
 * compares those with positions worked out from the fixture's own layout. Text extraction and
 * measuring both finish through awaitTask before their results are used. Cases, ranges and
 * measured boxes share one order, so an index identifies the same word in all three.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_text_match_geometry.h"
#include "pdfview/pdf_text_matcher.h"
#include "pdfview/pdf_worker.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <gtest/gtest.h>

namespace veloran {
namespace {

using namespace veloran::test;
namespace fx = veloran::pdf_fixtures;

// Where the fixture wrote `word` after `prefix` on line `line` of page 1.
QRectF expectedBox(int line, const std::string& prefix, const std::string& word)
{
    // The prefix must hold everything on the line before the word, in the fixture's single-byte
    // codes, because its width sets the left edge. A baseline at 100 gives a box from 91 to 102.
    const double left = fx::textLeft + fx::textWidth(prefix);
    return QRectF(left, fx::lineBaseline(line) - 9, fx::textWidth(word), 11);
}

TEST(PdfTextMatchGeometryTest, BoxesOfTextRangesAreWhereThePageShowsTheirWords)
{
    const PdfDocumentRef document = openPdf(fixturePdfPath());
    ASSERT_TRUE(document);
    // The engine document is used inside a PdfWorker task, and the lambda holds its own copy of
    // the document reference while it runs.
    const QString text = awaitTask(PdfWorker::instance().run<QString>(PdfWorkPriority::text,
        [document] { return document->engineDocument()->getAllText(0).text(); }));
    struct Case
    {
        const char* name;
        QString pattern;
        QList<QRectF> expected; // one per line the match spans
    };
    // The optional parts of the patterns allow for a ligature extracted as up to two characters
    // and for a U+FFFE at the line break. The hyphenated word expects two boxes, the first
    // including the printed hyphen. The literal is split after \x80 because the following c and e
    // are hex digits and would join the escape.
    const Case cases[] = {
        {"plain word", "hours",
            {expectedBox(1,
                "of\x80"
                "ce ",
                "hours")}},
        {"after a ligature", "work.?.?ow",
            {expectedBox(1,
                "of\x80"
                "ce hours and the ",
                "work\x81"
                "ow")}},
        {"non-ASCII", QString::fromUtf8("Müller"),
            {expectedBox(2, "Caf\xE9 ",
                "M\xFC"
                "ller")}},
        // Engine character indexes count the pair as one or two: the box must not shift.
        {"after a character outside the BMP", "lpha", {expectedBox(6, "\x84", "lpha")}},
        {"hyphenated across lines", QString::fromUtf8("hyphen\\x{FFFE}?ation"),
            {expectedBox(4, "a long ", "hyphen-"), expectedBox(5, "", "ation")}},
    };
    QList<PdfTextRange> ranges;
    for (const Case& c : cases) {
        const QList<PdfTextMatch> found
            = findPdfTextMatches(text, 0, QRegularExpression(c.pattern), 0);
        // Only the first match is measured, so there has to be one before first() is called.
        ASSERT_FALSE(found.isEmpty()) << c.name;
        ranges.append({found.first().start, found.first().end});
    }
    const std::optional<QList<QList<QRectF>>> boxes
        = awaitTask(measurePdfTextRanges(document, 0, text, ranges));
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->size(), ranges.size());
    for (qsizetype i = 0; i < boxes->size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QList<QRectF>& measured = boxes->at(i);
        ASSERT_EQ(measured.size(), c.expected.size());
        for (qsizetype k = 0; k < measured.size(); ++k) {
            // The sides must agree within 1.5, but top and bottom only have outer limits, so a
            // shorter box passes. For an expected box from 91 to 102, the measured one must lie
            // between 89 and 105.
            EXPECT_NEAR(measured[k].left(), c.expected[k].left(), 1.5);
            EXPECT_NEAR(measured[k].right(), c.expected[k].right(), 1.5);
            EXPECT_GE(measured[k].top(), c.expected[k].top() - 2);
            EXPECT_LE(measured[k].bottom(), c.expected[k].bottom() + 3);
        }
    }
}

} // namespace
} // namespace veloran
