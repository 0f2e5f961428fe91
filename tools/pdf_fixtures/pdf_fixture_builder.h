#pragma once

// Writes the PDF documents the PDF view tests and benchmarks read. Plain C++ with no
// dependencies so that tests and benchmarks can make documents at run time, and the small
// committed fixture can be checked against its generator. Output is deterministic: no dates,
// no IDs, fixed number formatting.
//
// Text uses the standard Helvetica font with our own encoding, widths and ToUnicode map, so
// the extracted text and the glyph positions are known exactly: codes 0x80/0x81 are the
// "fi"/"fl" ligatures (U+FB01/U+FB02), 0x82/0x83 the hyphens U+2010/U+2011, 0x84 the
// mathematical bold capital A (U+1D400, outside the BMP) and 0x85 the control character
// some fonts use for "fi" (U+0012).

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace veloran::pdf_fixtures {

// Geometry of the committed fixture, in page space (points, origin top-left, y down).
struct Box
{
    double x, y, w, h;
};
inline constexpr double letterW = 612, letterH = 792;
inline constexpr double a4W = 595, a4H = 842;
// Page sizes, in page order.
inline const std::vector<Box> fixturePages = {{0, 0, letterW, letterH}, {0, 0, a4W, a4H},
    {0, 0, 842, 595}, {0, 0, 400, 500}, {0, 0, letterW, letterH}};
// Solid boxes drawn on page 1 (index 0): red and blue.
inline constexpr Box redBox {72, 420, 144, 96};
inline constexpr Box blueBox {360, 560, 120, 160};
inline constexpr double fontSize = 12;
inline constexpr double lineStep = 18;
inline constexpr double textLeft = 72;
// Baseline (page space) of text line i on a page.
inline constexpr double lineBaseline(int i)
{
    return 100 + i * lineStep;
}

// Helvetica advance widths (1/1000 em) for codes 32..133 as written into the fixture.
inline int glyphWidth(unsigned char c)
{
    static const int ascii[95]
        = {278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // sp-/
            556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // 0-?
            1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // @-O
            667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // P-_
            333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // `-o
            556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584}; // p-~
    if (c >= 32 && c <= 126)
        return ascii[c - 32];
    switch (c) {
    case 0x80:
    case 0x81:
        return 500; // fi, fl
    case 0x82:
    case 0x83:
        return 333; // hyphens
    case 0x84:
        return 667; // bold A
    case 0x85:
        return 500; // fi (control)
    case 0xE9:
        return 556; // eacute
    case 0xFC:
        return 556; // udieresis
    case 0xDF:
        return 611; // germandbls
    default:
        return 556;
    }
}
// Width in points of encoded text at the fixture's font size.
inline double textWidth(const std::string& encoded, double size = fontSize)
{
    double w = 0;
    for (unsigned char c : encoded)
        w += glyphWidth(c);
    return w * size / 1000.0;
}

// Text lines of the fixture's first page, encoded (one byte per glyph).
inline const std::vector<std::string>& fixturePage1Lines()
{
    static const std::vector<std::string> lines = {
        "Veloran fixture document",
        "of\x80"
        "ce hours and the work\x81"
        "ow", // office (fi ligature), workflow (fl)
        "Caf\xE9 M\xFCller stra\xDF"
        "e", // Café Müller straße
        "e\x82"
        "mail e\x83"
        "mail e-mail", // e‐mail e‑mail e-mail
        "a long hyphen-", // hyphenated across two lines
        "ation example",
        "\x84"
        "lpha of\x85"
        "ce end", // 𝐀lpha, office with U+0012
    };
    return lines;
}

class PdfBuilder
{
public:
    int reserve()
    {
        m_objects.emplace_back();
        return int(m_objects.size());
    }
    void set(int number, std::string body) { m_objects[size_t(number - 1)] = std::move(body); }
    int add(std::string body)
    {
        const int n = reserve();
        set(n, std::move(body));
        return n;
    }
    static std::string stream(const std::string& dict, const std::string& data)
    {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
            + "\nendstream";
    }
    // The file: header, objects, cross-reference table and a trailer with `trailerExtra`
    // (more trailer entries, such as " /Encrypt 9 0 R").
    std::string finish(int root, const std::string& trailerExtra = {}) const
    {
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < m_objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const size_t xref = out.size();
        out += "xref\n0 " + std::to_string(m_objects.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t off : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(m_objects.size() + 1) + " /Root " + ref(root)
            + trailerExtra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
    static std::string ref(int n) { return std::to_string(n) + " 0 R"; }

private:
    std::vector<std::string> m_objects;
};

inline std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

inline std::string pdfString(const std::string& bytes)
{
    std::string s = "(";
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            s += buf;
        } else {
            s += char(c);
        }
    }
    return s + ")";
}

// A page's content in page space (top-left origin); converted to PDF space on output.
class PageContent
{
public:
    explicit PageContent(double height)
        : m_h(height)
    { }
    void fillRect(const Box& b, double r, double g, double bl)
    {
        m_ops += num(r) + " " + num(g) + " " + num(bl) + " rg " + num(b.x) + " "
            + num(m_h - b.y - b.h) + " " + num(b.w) + " " + num(b.h) + " re f\n";
    }
    void text(double x, double baseline, const std::string& encoded, double size = fontSize)
    {
        m_ops += "BT 0 0 0 rg /F1 " + num(size) + " Tf " + num(x) + " " + num(m_h - baseline)
            + " Td " + pdfString(encoded) + " Tj ET\n";
    }
    const std::string& ops() const { return m_ops; }

private:
    double m_h;
    std::string m_ops;
};

inline int addFont(PdfBuilder& pdf)
{
    std::string widths = "[";
    for (int c = 32; c <= 255; ++c)
        widths += std::to_string(glyphWidth((unsigned char)c)) + (c < 255 ? " " : "]");
    // ToUnicode: identity for printable ASCII, our specials above.
    std::string cmap
        = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
          "/CMapName /Veloran-UCS def\n/CMapType 2 def\n"
          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
          "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n"
          "9 beginbfchar\n<80> <FB01>\n<81> <FB02>\n<82> <2010>\n<83> <2011>\n"
          "<84> <D835DC00>\n<85> <0012>\n<E9> <00E9>\n<FC> <00FC>\n<DF> <00DF>\n"
          "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
    const int toUnicode = pdf.add(PdfBuilder::stream("", cmap));
    const int encoding = pdf.add(
        "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [128 /fi /fl /hyphen "
        "/hyphen /A /fi] >>");
    return pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
        + PdfBuilder::ref(encoding) + " /FirstChar 32 /LastChar 255 /Widths " + widths
        + " /ToUnicode " + PdfBuilder::ref(toUnicode) + " >>");
}

inline std::string destArray(int pageObj, const std::string& rest)
{
    return "[" + PdfBuilder::ref(pageObj) + " " + rest + "]";
}

// Links of the fixture's first page, in page space, with what they must read back as.
struct FixtureLink
{
    Box rect;
    std::string action; // written into the annotation
};

// The committed fixture: five pages of mixed sizes, text with ligatures, hyphens and
// non-ASCII letters, coloured boxes, internal and external links, a three-level outline with
// an entry that leads nowhere, a named destination and page labels.
inline std::string buildFixturePdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> pageObjs;
    for (size_t i = 0; i < fixturePages.size(); ++i)
        pageObjs.push_back(pdf.reserve());

    // Page contents.
    std::vector<std::string> contents(fixturePages.size());
    {
        PageContent c(fixturePages[0].h);
        const auto& lines = fixturePage1Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            c.text(textLeft, lineBaseline(int(i)), lines[i]);
        c.fillRect(redBox, 1, 0, 0);
        c.fillRect(blueBox, 0, 0, 1);
        c.text(textLeft, 600, "Links: page three, page two, page four, named, web, mail, file");
        contents[0] = c.ops();
    }
    for (size_t p = 1; p < fixturePages.size(); ++p) {
        PageContent c(fixturePages[p].h);
        c.text(textLeft, lineBaseline(0), "Page " + std::to_string(p + 1) + " heading");
        c.text(textLeft, lineBaseline(1), "the office on page " + std::to_string(p + 1));
        c.fillRect({textLeft, 200, 50, 50}, 0, 0.5, 0);
        contents[p] = c.ops();
    }

    // Links on page 1: each a 40x14 box on the links line.
    const auto linkBox = [](int i) { return Box {72.0 + i * 60.0, 588, 40, 14}; };
    std::vector<std::string> actions = {
        "/Dest " + destArray(pageObjs[2], "/XYZ 100 500 null"),
        "/Dest " + destArray(pageObjs[1], "/Fit"),
        "/A << /S /GoTo /D " + destArray(pageObjs[3], "/FitH 300") + " >>",
        "/Dest (chapter-two)",
        "/A << /S /URI /URI (https://example.org/docs?q=1) >>",
        "/A << /S /URI /URI (mailto:help@example.org) >>",
        "/A << /S /URI /URI (file:///etc/hosts) >>",
    };
    std::string annots = "[";
    for (size_t i = 0; i < actions.size(); ++i) {
        const Box b = linkBox(int(i));
        const double h = fixturePages[0].h;
        const int a = pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(b.x) + " "
            + num(h - b.y - b.h) + " " + num(b.x + b.w) + " " + num(h - b.y) + "] /Border [0 0 0] "
            + actions[i] + " >>");
        annots += PdfBuilder::ref(a) + (i + 1 < actions.size() ? " " : "]");
    }

    for (size_t p = 0; p < fixturePages.size(); ++p) {
        const int content = pdf.add(PdfBuilder::stream("", contents[p]));
        std::string page = "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 " + num(fixturePages[p].w) + " " + num(fixturePages[p].h)
            + "] /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
            + PdfBuilder::ref(content);
        if (p == 0)
            page += " /Annots " + annots;
        pdf.set(pageObjs[p], page + " >>");
    }
    std::string kids = "[";
    for (size_t p = 0; p < pageObjs.size(); ++p)
        kids += PdfBuilder::ref(pageObjs[p]) + (p + 1 < pageObjs.size() ? " " : "]");
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(pageObjs.size()) + " >>");

    // Outline: Chapter 1 (p1) > [Section 1.1 (p2 XYZ), Section 1.2 (p3 FitH) > Subsection 1.2.1
    // (p4 XYZ)]; Chapter 2 (no destination) > [Appendix (p5 Fit), Appendix (p4 Fit)].
    const int outlines = pdf.reserve();
    const int ch1 = pdf.reserve(), s11 = pdf.reserve(), s12 = pdf.reserve(), s121 = pdf.reserve();
    const int ch2 = pdf.reserve(), appA = pdf.reserve(), appB = pdf.reserve();
    const auto item = [&](const std::string& title, int parent, int prev, int next, int first,
                          int last, int count, const std::string& dest) {
        std::string s = "<< /Title " + pdfString(title) + " /Parent " + PdfBuilder::ref(parent);
        if (prev)
            s += " /Prev " + PdfBuilder::ref(prev);
        if (next)
            s += " /Next " + PdfBuilder::ref(next);
        if (first)
            s += " /First " + PdfBuilder::ref(first) + " /Last " + PdfBuilder::ref(last)
                + " /Count " + std::to_string(count);
        if (!dest.empty())
            s += " /Dest " + dest;
        return s + " >>";
    };
    pdf.set(outlines,
        "<< /Type /Outlines /First " + PdfBuilder::ref(ch1) + " /Last " + PdfBuilder::ref(ch2)
            + " /Count 2 >>");
    pdf.set(ch1,
        item("Chapter 1", outlines, 0, ch2, s11, s12, -2,
            destArray(pageObjs[0], "/XYZ 0 792 null")));
    pdf.set(
        s11, item("Section 1.1", ch1, 0, s12, 0, 0, 0, destArray(pageObjs[1], "/XYZ 72 700 null")));
    pdf.set(
        s12, item("Section 1.2", ch1, s11, 0, s121, s121, -1, destArray(pageObjs[2], "/FitH 400")));
    pdf.set(s121,
        item("Subsection 1.2.1", s12, 0, 0, 0, 0, 0, destArray(pageObjs[3], "/XYZ 50 450 2")));
    pdf.set(ch2, item("Chapter 2", outlines, ch1, 0, appA, appB, -2, ""));
    pdf.set(appA, item("Appendix", ch2, 0, appB, 0, 0, 0, destArray(pageObjs[4], "/Fit")));
    pdf.set(appB, item("Appendix", ch2, appA, 0, 0, 0, 0, destArray(pageObjs[3], "/Fit")));

    const int names = pdf.add("<< /Dests << /Names [(chapter-two) "
        + destArray(pageObjs[4], "/XYZ 72 300 null") + "] >> >>");
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " /Outlines "
            + PdfBuilder::ref(outlines) + " /Names " + PdfBuilder::ref(names)
            + " /PageLabels << /Nums [0 << /S /r >> 1 << /S /D >>] >> >>");
    return pdf.finish(catalog);
}

// A long document for benchmarks: `pageCount` Letter pages of prose (the word "the" occurs
// `largeTheCountPerPage` times per page as a whole word) and a coloured box on each. With
// `outline`, chapters of largeChapterPages pages: "Chapter k" leads to its first page, with
// "Section k.1" and "Section k.2" (10 and 25 pages in) below it.
inline constexpr int largeLinesPerPage = 40;
inline constexpr int largeChapterPages = 50;
inline std::string buildLargePdf(int pageCount, bool outline = false)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    static const char* const words[] = {"the", "reader", "opens", "a", "page", "and", "follows",
        "the", "text", "across", "lines", "of", "quiet", "prose", "with", "numbers"};
    std::string kids = "[";
    std::vector<int> pageObjs;
    for (int p = 0; p < pageCount; ++p) {
        PageContent c(letterH);
        c.text(textLeft, 60, "Chapter page " + std::to_string(p + 1), 18);
        for (int l = 0; l < largeLinesPerPage; ++l) {
            std::string line;
            for (int w = 0; w < 12; ++w) {
                if (w)
                    line += ' ';
                line += words[(p * 7 + l * 3 + w) % 16];
            }
            c.text(textLeft, 90 + l * 16, line, 11);
        }
        c.fillRect({430, 720, 110, 40}, (p % 3) / 2.0, ((p + 1) % 3) / 2.0, ((p + 2) % 3) / 2.0);
        const int content = pdf.add(PdfBuilder::stream("", c.ops()));
        const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content) + " >>");
        kids += PdfBuilder::ref(page) + (p + 1 < pageCount ? " " : "");
        pageObjs.push_back(page);
    }
    kids += "]";
    pdf.set(
        pagesObj, "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(pageCount) + " >>");
    std::string outlines;
    if (outline && pageCount > 0) {
        const int root = pdf.reserve();
        std::vector<int> chapters;
        for (int first = 0; first < pageCount; first += largeChapterPages)
            chapters.push_back(pdf.reserve());
        for (size_t k = 0; k < chapters.size(); ++k) {
            const int first = int(k) * largeChapterPages;
            std::vector<std::pair<std::string, int>> sections;
            for (const auto& [name, offset] : {std::pair {".1", 10}, std::pair {".2", 25}}) {
                if (first + offset < pageCount)
                    sections.push_back({name, first + offset});
            }
            std::vector<int> kids;
            for (size_t i = 0; i < sections.size(); ++i)
                kids.push_back(pdf.reserve());
            for (size_t i = 0; i < sections.size(); ++i) {
                std::string item = "<< /Title "
                    + pdfString("Section " + std::to_string(k + 1) + sections[i].first)
                    + " /Parent " + PdfBuilder::ref(chapters[k]);
                if (i > 0)
                    item += " /Prev " + PdfBuilder::ref(kids[i - 1]);
                if (i + 1 < kids.size())
                    item += " /Next " + PdfBuilder::ref(kids[i + 1]);
                item += " /Dest "
                    + destArray(pageObjs[size_t(sections[i].second)], "/XYZ 0 792 null") + " >>";
                pdf.set(kids[i], item);
            }
            std::string item = "<< /Title " + pdfString("Chapter " + std::to_string(k + 1))
                + " /Parent " + PdfBuilder::ref(root);
            if (k > 0)
                item += " /Prev " + PdfBuilder::ref(chapters[k - 1]);
            if (k + 1 < chapters.size())
                item += " /Next " + PdfBuilder::ref(chapters[k + 1]);
            if (!kids.empty())
                item += " /First " + PdfBuilder::ref(kids.front()) + " /Last "
                    + PdfBuilder::ref(kids.back()) + " /Count -" + std::to_string(kids.size());
            item += " /Dest " + destArray(pageObjs[size_t(first)], "/XYZ 0 792 null") + " >>";
            pdf.set(chapters[k], item);
        }
        pdf.set(root,
            "<< /Type /Outlines /First " + PdfBuilder::ref(chapters.front()) + " /Last "
                + PdfBuilder::ref(chapters.back()) + " /Count " + std::to_string(chapters.size())
                + " >>");
        outlines = " /Outlines " + PdfBuilder::ref(root);
    }
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + outlines + " >>");
    return pdf.finish(catalog);
}

// Whole-word occurrences of "the" in buildLargePdf(pageCount).
inline int largePdfTheCount(int pageCount)
{
    int n = 0;
    for (int p = 0; p < pageCount; ++p)
        for (int l = 0; l < largeLinesPerPage; ++l)
            for (int w = 0; w < 12; ++w) {
                const int k = (p * 7 + l * 3 + w) % 16;
                n += (k == 0 || k == 7) ? 1 : 0;
            }
    return n;
}

// Pages whose user space is not the page as shown, and a page the engine cannot draw.
// Boxes and points are in user space (points, y up, as the file writes them).
struct UserBox
{
    double left, bottom, right, top;
};
// Page 2: 400 x 600 turned a quarter clockwise (shown 600 x 400).
inline constexpr double turnedW = 400, turnedH = 600;
inline constexpr UserBox turnedLinkBox {250, 100, 330, 140}; // red, a link to page 1
inline constexpr double turnedTargetX = 100, turnedTargetY = 450; // blue square's centre
// Page 3: Letter media box cut to a crop box that does not start at 0,0.
inline constexpr UserBox cropBox {100, 150, 500, 650};
inline constexpr UserBox croppedLinkBox {200, 300, 280, 340}; // red, a link to page 1
inline constexpr double croppedTargetX = 300, croppedTargetY = 500; // blue square's centre
// Page 4 is a page-tree entry that is not a page: counted, but never drawn.
inline constexpr int unusualPageCount = 4;
inline constexpr int brokenPageIndex = 3;

// Page 1 links, in order: XYZ on page 2's target, XYZ on page 3's target, FitH on page 2
// through the target's y.
inline std::string buildUnusualPagesPdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    const int page1 = pdf.reserve(), page2 = pdf.reserve(), page3 = pdf.reserve();
    const int broken = pdf.add("42");
    const auto box = [](const UserBox& b, const char* colour) {
        return std::string(colour) + " rg " + num(b.left) + " " + num(b.bottom) + " "
            + num(b.right - b.left) + " " + num(b.top - b.bottom) + " re f\n";
    };
    const auto square = [&](double x, double y) {
        return box({x - 10, y - 10, x + 10, y + 10}, "0 0 1");
    };
    const auto rect = [](const UserBox& b) {
        return "[" + num(b.left) + " " + num(b.bottom) + " " + num(b.right) + " " + num(b.top)
            + "]";
    };
    const auto linkTo = [&](const UserBox& b, int target) {
        return pdf.add("<< /Type /Annot /Subtype /Link /Rect " + rect(b) + " /Border [0 0 0] /Dest "
            + destArray(target, "/Fit") + " >>");
    };
    const auto page = [&](int obj, const std::string& boxes, const std::string& ops,
                          const std::string& annots) {
        const int content = pdf.add(PdfBuilder::stream("", ops));
        pdf.set(obj,
            "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj) + " " + boxes
                + " /Resources << /Font << /F1 " + PdfBuilder::ref(font) + " >> >> /Contents "
                + PdfBuilder::ref(content) + (annots.empty() ? "" : " /Annots " + annots) + " >>");
    };

    std::string links = "[";
    const std::vector<std::pair<int, std::string>> dests = {
        {page2, "/XYZ " + num(turnedTargetX) + " " + num(turnedTargetY) + " null"},
        {page3, "/XYZ " + num(croppedTargetX) + " " + num(croppedTargetY) + " null"},
        {page2, "/FitH " + num(turnedTargetY)},
    };
    for (size_t i = 0; i < dests.size(); ++i) {
        const double x = 72 + 60 * double(i);
        const int a = pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(x) + " 700 "
            + num(x + 40) + " 714] /Border [0 0 0] /Dest "
            + destArray(dests[i].first, dests[i].second) + " >>");
        links += PdfBuilder::ref(a) + (i + 1 < dests.size() ? " " : "]");
    }
    page(page1, "/MediaBox [0 0 612 792]", "BT /F1 12 Tf 72 720 Td (Unusual pages) Tj ET\n", links);
    page(page2, "/MediaBox [0 0 " + num(turnedW) + " " + num(turnedH) + "] /Rotate 90",
        box(turnedLinkBox, "1 0 0") + square(turnedTargetX, turnedTargetY),
        "[" + PdfBuilder::ref(linkTo(turnedLinkBox, page1)) + "]");
    page(page3, "/MediaBox [0 0 612 792] /CropBox " + rect(cropBox),
        box(croppedLinkBox, "1 0 0") + square(croppedTargetX, croppedTargetY),
        "[" + PdfBuilder::ref(linkTo(croppedLinkBox, page1)) + "]");
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids [" + PdfBuilder::ref(page1) + " " + PdfBuilder::ref(page2) + " "
            + PdfBuilder::ref(page3) + " " + PdfBuilder::ref(broken) + "] /Count "
            + std::to_string(unusualPageCount) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

} // namespace veloran::pdf_fixtures
