// Writes the two stand-in documents the development server publishes in place of the
// makers' handbook and User's Manual: a few Letter pages each, with a contents page whose
// entries link to their chapters, a link back on every chapter page and an outline.
//
//   c++ -std=c++20 -I tools/pdf_fixtures tools/dev_server/make_standin_documents.cpp -o make
//   ./make <output folder>     (writes brindlebook.pdf and user-manual.pdf)
#include "pdf_fixture_builder.h"

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace veloran::pdf_fixtures;

struct Chapter
{
    std::string title;
    std::vector<std::string> lines;
};

struct Document
{
    std::string fileName;
    std::string title;
    std::vector<Chapter> chapters;
};

std::string linkAnnotation(PdfBuilder& pdf, const Box& box, double pageHeight, int targetPage)
{
    return PdfBuilder::ref(pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(box.x) + " "
        + num(pageHeight - box.y - box.h) + " " + num(box.x + box.w) + " "
        + num(pageHeight - box.y) + "] /Border [0 0 0] /Dest "
        + destArray(targetPage, "/XYZ 0 " + num(pageHeight) + " null") + " >>"));
}

std::string build(const Document& document)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> pageObjs;
    for (size_t i = 0; i <= document.chapters.size(); ++i)
        pageObjs.push_back(pdf.reserve());

    const auto addPage = [&](int pageObj, const std::string& ops, const std::string& annots) {
        const int content = pdf.add(PdfBuilder::stream("", ops));
        std::string page = "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content);
        if (!annots.empty())
            page += " /Annots [" + annots + "]";
        pdf.set(pageObj, page + " >>");
    };

    // The contents page: one linked line per chapter.
    {
        PageContent c(kLetterH);
        c.text(kTextLeft, 110, document.title, 26);
        c.text(kTextLeft, 140, "A stand-in document served by the local development server.");
        c.text(kTextLeft, 200, "Contents", 16);
        std::string annots;
        for (size_t i = 0; i < document.chapters.size(); ++i) {
            const double baseline = 230 + i * 22.0;
            const std::string line = std::to_string(i + 1) + ". " + document.chapters[i].title;
            c.text(kTextLeft + 12, baseline, line);
            const Box box{kTextLeft + 10, baseline - 12, textWidth(line) + 4, 16};
            annots += (annots.empty() ? "" : " ") + linkAnnotation(pdf, box, kLetterH, pageObjs[i + 1]);
        }
        addPage(pageObjs[0], c.ops(), annots);
    }
    // One page per chapter, with a link back to the contents.
    for (size_t i = 0; i < document.chapters.size(); ++i) {
        const Chapter& chapter = document.chapters[i];
        PageContent c(kLetterH);
        c.text(kTextLeft, 90, std::to_string(i + 1) + ". " + chapter.title, 20);
        for (size_t l = 0; l < chapter.lines.size(); ++l)
            c.text(kTextLeft, 130 + l * kLineStep, chapter.lines[l]);
        c.fillRect({kTextLeft, 640, 468, 2}, 0.79, 0.66, 0.3);
        const std::string back = "Back to the contents";
        c.text(kTextLeft, 670, back);
        addPage(pageObjs[i + 1], c.ops(),
            linkAnnotation(pdf, {kTextLeft - 2, 658, textWidth(back) + 4, 16}, kLetterH, pageObjs[0]));
    }
    std::string kids;
    for (int pageObj : pageObjs)
        kids += (kids.empty() ? "" : " ") + PdfBuilder::ref(pageObj);
    pdf.set(pagesObj, "<< /Type /Pages /Kids [" + kids + "] /Count "
        + std::to_string(pageObjs.size()) + " >>");

    // Outline: the contents page, then every chapter.
    const int outlines = pdf.reserve();
    std::vector<int> items;
    for (size_t i = 0; i < pageObjs.size(); ++i)
        items.push_back(pdf.reserve());
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string title = i == 0 ? "Contents" : document.chapters[i - 1].title;
        std::string item = "<< /Title " + pdfString(title) + " /Parent " + PdfBuilder::ref(outlines);
        if (i > 0)
            item += " /Prev " + PdfBuilder::ref(items[i - 1]);
        if (i + 1 < items.size())
            item += " /Next " + PdfBuilder::ref(items[i + 1]);
        pdf.set(items[i], item + " /Dest " + destArray(pageObjs[i], "/XYZ 0 792 null") + " >>");
    }
    pdf.set(outlines, "<< /Type /Outlines /First " + PdfBuilder::ref(items.front()) + " /Last "
        + PdfBuilder::ref(items.back()) + " /Count " + std::to_string(items.size()) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " /Outlines "
        + PdfBuilder::ref(outlines) + " /PageMode /UseOutlines >>");
    return pdf.finish(catalog);
}

const std::vector<Document>& documents()
{
    static const std::vector<Document> all = {
        {"brindlebook.pdf", "Brindlebook",
            {
                {"Scales and their steps",
                    {"A scale is a set of pitch classes read in ascending order.",
                        "Its steps are the intervals between neighbouring members.",
                        "The major scale has the step pattern 2 2 1 2 2 2 1."}},
                {"Root cycles",
                    {"A root cycle orders chords by the interval between their roots.",
                        "Cycles of fifths and fourths are the most common in tonal music.",
                        "See the chapter on interval classes for the arithmetic."}},
                {"Interval classes",
                    {"An interval class joins an interval with its inversion.",
                        "There are six interval classes, numbered 1 to 6.",
                        "Equivalent sets share the same interval-class vector."}},
            }},
        {"user-manual.pdf", "Veloran User's Manual",
            {
                {"Getting started",
                    {"Open a tool page from the side menu.",
                        "The Resources area holds the handbook and this manual.",
                        "Documents are downloaded once and kept for reading offline."}},
                {"Reading documents",
                    {"Choose a page distribution: single, double or horizontal.",
                        "Zoom with the slider or the zoom buttons.",
                        "Search, the table of contents and thumbnails are in the popover."}},
                {"Keyboard shortcuts",
                    {"Most actions have shortcuts that you can change in Settings.",
                        "Back and Forward also step through page jumps in a document.",
                        "The magnifying glass follows the pointer while it is on."}},
            }},
    };
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_standin_documents <output folder>\n";
        return 2;
    }
    for (const Document& document : documents()) {
        const std::string path = std::string(argv[1]) + "/" + document.fileName;
        std::ofstream out(path, std::ios::binary);
        out << build(document);
        if (!out) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
