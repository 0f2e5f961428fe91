#pragma once

// Damaged and unusual PDF documents: what a reader meets in files it did not make. The small
// ones are committed under tests/fixtures/pdf/damaged/ (tools/pdf_fixtures/generate); the large
// ones (many pages, a file of hundreds of megabytes) are written at test time. Like the
// builder, plain C++ with no dependencies and deterministic output.

#include "pdf_fixture_builder.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace veloran::pdf_fixtures {

// The first `tenths` tenths of a document's bytes.
inline std::string truncatedPdf(const std::string& whole, int tenths)
{
    return whole.substr(0, whole.size() * size_t(tenths) / 10);
}

// The committed fixture with every offset of its cross-reference table pointing 7 bytes past
// its object, and the start of the table itself pointing into the middle of an object.
inline std::string buildBrokenXrefPdf()
{
    std::string pdf = buildFixturePdf();
    const size_t table = pdf.rfind("xref\n");
    size_t line = pdf.find('\n', pdf.find('\n', table + 5) + 1) + 1; // after "0 N" and entry 0
    while (line + 20 <= pdf.size() && pdf[line + 17] == 'n') {
        const unsigned long offset = std::stoul(pdf.substr(line, 10)) + 7;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%010lu", offset);
        pdf.replace(line, 10, digits);
        line += 20;
    }
    const size_t start = pdf.rfind("startxref\n") + 10;
    const size_t end = pdf.find('\n', start);
    pdf.replace(start, end - start, std::to_string(table / 2));
    return pdf;
}

// --- a small MD5 and RC4, enough for the standard security handler -------------------------

inline std::array<unsigned char, 16> md5(const std::string& message)
{
    static const uint32_t k[64] = {0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf,
        0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
        0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51,
        0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6,
        0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942,
        0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8,
        0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
        0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82,
        0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14,
        20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
        4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    std::string m = message;
    const uint64_t bits = uint64_t(message.size()) * 8;
    m += char(0x80);
    while (m.size() % 64 != 56)
        m += char(0);
    for (int i = 0; i < 8; ++i)
        m += char((bits >> (8 * i)) & 0xff);
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t chunk = 0; chunk < m.size(); chunk += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int b = 0; b < 4; ++b)
                w[i] |= uint32_t((unsigned char)m[chunk + size_t(i * 4 + b)]) << (8 * b);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t sum = a + f + k[i] + w[g];
            a = d;
            d = c;
            c = b;
            b += (sum << r[i]) | (sum >> (32 - r[i]));
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    std::array<unsigned char, 16> digest {};
    for (int i = 0; i < 16; ++i)
        digest[size_t(i)] = (unsigned char)((h[i / 4] >> (8 * (i % 4))) & 0xff);
    return digest;
}

inline std::string rc4(const std::string& key, const std::string& data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = (unsigned char)i;
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + (unsigned char)key[size_t(i) % key.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    std::string out = data;
    for (size_t n = 0, i = 0, j = 0; n < out.size(); ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out[n] = char((unsigned char)out[n] ^ s[(s[i] + s[j]) & 0xff]);
    }
    return out;
}

inline std::string hexString(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "<";
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s + ">";
}

// The user password of buildEncryptedPdf(), and the text of its one page.
inline constexpr const char* encryptedUserPassword = "secret";
inline constexpr const char* encryptedPageText = "Only with the password";

// One page readable only with the user password "secret": the standard security handler,
// revision 2 (40-bit RC4), its content stream encrypted.
inline std::string buildEncryptedPdf()
{
    static const unsigned char padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64,
        0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
        0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    const auto padded = [&](const std::string& password) {
        std::string p = password.substr(0, 32);
        p.append(reinterpret_cast<const char*>(padding), 32 - p.size());
        return p;
    };
    const auto digest = [](const std::string& s, size_t n) {
        const auto d = md5(s);
        return std::string(reinterpret_cast<const char*>(d.data()), n);
    };
    const std::string id = "veloran-locked-1";
    const std::string owner
        = rc4(digest(padded("owner-of-the-file"), 5), padded(encryptedUserPassword));
    const int32_t permissions = -4;
    std::string p(4, '\0');
    for (int i = 0; i < 4; ++i)
        p[size_t(i)] = char((uint32_t(permissions) >> (8 * i)) & 0xff);
    const std::string fileKey = digest(padded(encryptedUserPassword) + owner + p + id, 5);
    const std::string user = rc4(fileKey, padded(""));

    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int page = pdf.reserve();
    const int content = pdf.reserve();
    std::string objectKey = fileKey;
    objectKey += char(content & 0xff);
    objectKey += char((content >> 8) & 0xff);
    objectKey += char((content >> 16) & 0xff);
    objectKey += std::string(2, '\0');
    const std::string ops = std::string("BT /F1 24 Tf 72 700 Td (") + encryptedPageText + ") Tj ET";
    pdf.set(content, PdfBuilder::stream("", rc4(digest(objectKey, 10), ops)));
    pdf.set(page,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content) + " >>");
    pdf.set(pagesObj, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    const int encrypt = pdf.add("<< /Filter /Standard /V 1 /R 2 /Length 40 /O " + hexString(owner)
        + " /U " + hexString(user) + " /P " + std::to_string(permissions) + " >>");
    return pdf.finish(catalog,
        " /Encrypt " + PdfBuilder::ref(encrypt) + " /ID [" + hexString(id) + " " + hexString(id)
            + "]");
}

// A well-formed document whose page tree holds no page.
inline std::string buildZeroPagePdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.add("<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

// One short line of text on a Letter page of `pdf`, as page object `pageObj`.
inline void addTextPage(PdfBuilder& pdf, int pageObj, int pagesObj, int font, double width,
    double height, const std::vector<std::pair<double, std::string>>& lines)
{
    PageContent c(height);
    for (size_t i = 0; i < lines.size(); ++i)
        c.text(lines[i].first, lineBaseline(int(i)), lines[i].second);
    const int content = pdf.add(PdfBuilder::stream("", c.ops()));
    pdf.set(pageObj,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj) + " /MediaBox [0 0 " + num(width)
            + " " + num(height) + "] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content) + " >>");
}

// The word that buildManyPagesPdf() writes on its last page only.
inline constexpr const char* lastPageWord = "quillwort";

// `pageCount` Letter pages, each with the line "Page n of the long document"; the last page
// also has lastPageWord, so a search for it reads every page. The page tree's count claims
// `claimedCount` pages when given.
inline std::string buildManyPagesPdf(int pageCount, int claimedCount = 0)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::string kids = "[";
    for (int p = 0; p < pageCount; ++p) {
        const int page = pdf.reserve();
        std::vector<std::pair<double, std::string>> lines
            = {{textLeft, "Page " + std::to_string(p + 1) + " of the long document"}};
        if (p + 1 == pageCount)
            lines.push_back({textLeft, std::string("the last page has a ") + lastPageWord});
        addTextPage(pdf, page, pagesObj, font, letterW, letterH, lines);
        kids += PdfBuilder::ref(page) + (p + 1 < pageCount ? " " : "");
    }
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids " + kids + "] /Count "
            + std::to_string(claimedCount > 0 ? claimedCount : pageCount) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

// One Letter page below a page tree `levels` nodes deep, each node's one kid the next node.
// Real trees are a handful of levels deep; the engine walks one of a few thousand for ever.
inline std::string buildDeepPageTreePdf(int levels)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> nodes;
    for (int level = 0; level < levels; ++level)
        nodes.push_back(pdf.reserve());
    const int page = pdf.reserve();
    addTextPage(pdf, page, nodes.back(), font, letterW, letterH,
        {{textLeft, "The one page at the bottom of a deep tree"}});
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int kid = i + 1 < nodes.size() ? nodes[i + 1] : page;
        pdf.set(nodes[i],
            "<< /Type /Pages /Kids [" + PdfBuilder::ref(kid) + "] /Count 1"
                + (i > 0 ? " /Parent " + PdfBuilder::ref(nodes[i - 1]) : std::string()) + " >>");
    }
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(nodes.front()) + " >>");
    return pdf.finish(catalog);
}

// The deep tree of buildDeepPageTreePdf(levels) as the first kid of a root with `pages` more
// kids, each the same Letter page: a tree too wide to walk whole before the engine reads it,
// whose first page lies at the bottom of the deep branch.
inline std::string buildWideDeepPageTreePdf(int levels, int pages)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int font = addFont(pdf);
    const int page = pdf.reserve();
    addTextPage(pdf, page, root, font, letterW, letterH, {{textLeft, "A page of many"}});
    std::vector<int> nodes;
    for (int level = 0; level < levels; ++level)
        nodes.push_back(pdf.reserve());
    const int deepPage = pdf.reserve();
    addTextPage(pdf, deepPage, nodes.back(), font, letterW, letterH,
        {{textLeft, "The first page, at the bottom of a deep branch"}});
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int kid = i + 1 < nodes.size() ? nodes[i + 1] : deepPage;
        pdf.set(nodes[i],
            "<< /Type /Pages /Kids [" + PdfBuilder::ref(kid) + "] /Count 1 /Parent "
                + PdfBuilder::ref(i > 0 ? nodes[i - 1] : root) + " >>");
    }
    std::string kids = "[" + PdfBuilder::ref(nodes.front());
    for (int p = 0; p < pages; ++p)
        kids += " " + PdfBuilder::ref(page);
    pdf.set(
        root, "<< /Type /Pages /Kids " + kids + "] /Count " + std::to_string(pages + 1) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " >>");
    return pdf.finish(catalog);
}

// How buildDamagedObjectStreamPdf() damages its object stream.
enum class ObjectStreamDamage {
    // A word where the header's object numbers and offsets stand: the engine reads the file for
    // ever even when the tree is a few levels deep.
    garbledHeader,
    // /N counts one object more than the stream holds.
    oneObjectTooMany,
};

// One Letter page below a page tree `levels` nodes deep whose nodes all lie in one object
// stream (uncompressed, listed by a cross-reference stream), damaged as `damage` says: qpdf
// finds no object in it, so it finds no page tree at all.
inline std::string buildDamagedObjectStreamPdf(int levels, ObjectStreamDamage damage)
{
    // Plain objects 1-4; the nodes from 5 on, in the stream after them; then the
    // cross-reference stream.
    const int firstNode = 5;
    const int stream = firstNode + levels;
    const int xref = stream + 1;
    PageContent content(letterH);
    content.text(textLeft, lineBaseline(0), "The one page below a damaged object stream");
    const std::vector<std::string> plain = {
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(firstNode) + " >>",
        "<< /Type /Page /Parent " + PdfBuilder::ref(stream - 1)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 3 0 R "
              ">>",
        PdfBuilder::stream("", content.ops()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string header, objects;
    for (int i = 0; i < levels; ++i) {
        const int node = firstNode + i;
        header += std::to_string(node) + " " + std::to_string(objects.size()) + " ";
        objects += "<< /Type /Pages /Kids [" + PdfBuilder::ref(i + 1 < levels ? node + 1 : 2)
            + "] /Count 1" + (i > 0 ? " /Parent " + PdfBuilder::ref(node - 1) : std::string())
            + " >>\n";
    }
    if (damage == ObjectStreamDamage::garbledHeader)
        header.replace(header.size() / 2, 4, "x y ");
    header += "\n";
    const int claimed = levels + (damage == ObjectStreamDamage::oneObjectTooMany ? 1 : 0);

    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < plain.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + plain[i] + "\nendobj\n";
    }
    const size_t streamOffset = out.size();
    out += std::to_string(stream) + " 0 obj\n"
        + PdfBuilder::stream("/Type /ObjStm /N " + std::to_string(claimed) + " /First "
                + std::to_string(header.size()),
            header + objects)
        + "\nendobj\n";
    // Rows of the cross-reference stream: a type byte, four bytes of offset or stream, two of
    // generation or index.
    std::string rows;
    const auto row = [&rows](int type, uint32_t second, uint32_t third) {
        rows += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += char((second >> shift) & 0xff);
        rows += char((third >> 8) & 0xff);
        rows += char(third & 0xff);
    };
    const size_t xrefOffset = out.size();
    row(0, 0, 65535);
    for (size_t offset : offsets)
        row(1, uint32_t(offset), 0);
    for (int i = 0; i < levels; ++i)
        row(2, uint32_t(stream), uint32_t(i));
    row(1, uint32_t(streamOffset), 0);
    row(1, uint32_t(xrefOffset), 0);
    out += std::to_string(xref) + " 0 obj\n"
        + PdfBuilder::stream(
            "/Type /XRef /Size " + std::to_string(xref + 1) + " /W [1 4 2] /Root 1 0 R", rows)
        + "\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return out;
}

// The start number of buildHugeLabelStartPdf()'s labels, and the word on its pages.
inline constexpr const char* hugeLabelStart = "1000000000000";
inline constexpr const char* labelledWord = "labelled";

// Five Letter pages whose labels would be huge: counted from 10^12 in lower roman numerals,
// in capital letters and in digits, then a prefix of 200 characters; the fifth page's label is
// an ordinary "iv".
inline std::string buildHugeLabelStartPdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::string kids = "[";
    for (int p = 0; p < 5; ++p) {
        const int page = pdf.reserve();
        addTextPage(pdf, page, pagesObj, font, letterW, letterH,
            {{textLeft, "Page " + std::to_string(p + 1) + " is " + labelledWord}});
        kids += PdfBuilder::ref(page) + " ";
    }
    pdf.set(pagesObj, "<< /Type /Pages /Kids " + kids + "] /Count 5 >>");
    const std::string start = std::string(" /St ") + hugeLabelStart;
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj)
            + " /PageLabels << /Nums [0 << /S /r" + start + " >> 1 << /S /A" + start
            + " >> 2 << /S /D" + start + " >> 3 << /S /D /P (" + std::string(200, 'p')
            + ") >> 4 << /S /r /St 4 >> ] >> >>");
    return pdf.finish(catalog);
}

// 200 inches (14,400 points, the largest page a PDF may describe) across.
inline constexpr double widePageW = 14400;
inline constexpr double widePageH = 792;
// Where the wide page's far text stands (page space) and the word it has.
inline constexpr double widePageFarTextLeft = 14000;
inline constexpr const char* widePageWord = "horizonline";

// A Letter page, the wide page (text at both ends, a red box near its far end), a Letter page.
inline std::string buildWidePagePdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    const int first = pdf.reserve(), wide = pdf.reserve(), last = pdf.reserve();
    addTextPage(pdf, first, pagesObj, font, letterW, letterH, {{textLeft, "Before the wide page"}});
    {
        PageContent c(widePageH);
        c.text(textLeft, lineBaseline(0), "The near end of a page two hundred inches wide");
        c.text(widePageFarTextLeft, lineBaseline(0), std::string("the far end: ") + widePageWord);
        c.fillRect({widePageFarTextLeft, 200, 200, 100}, 1, 0, 0);
        const int content = pdf.add(PdfBuilder::stream("", c.ops()));
        pdf.set(wide,
            "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj) + " /MediaBox [0 0 "
                + num(widePageW) + " " + num(widePageH) + "] /Resources << /Font << /F1 "
                + PdfBuilder::ref(font) + " >> >> /Contents " + PdfBuilder::ref(content) + " >>");
    }
    addTextPage(pdf, last, pagesObj, font, letterW, letterH, {{textLeft, "After the wide page"}});
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids [" + PdfBuilder::ref(first) + " " + PdfBuilder::ref(wide) + " "
            + PdfBuilder::ref(last) + "] /Count 3 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

// Three pages and an outline whose entries point at each other: "Loop A" and "Loop B" are
// each other's next entry, and "Loop B"'s child "Loop C" has "Loop B" as its own child.
inline std::string buildLoopingOutlinePdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> pages = {pdf.reserve(), pdf.reserve(), pdf.reserve()};
    std::string kids = "[";
    for (size_t p = 0; p < pages.size(); ++p) {
        addTextPage(pdf, pages[p], pagesObj, font, letterW, letterH,
            {{textLeft, "Page " + std::to_string(p + 1) + " under a looping outline"}});
        kids += PdfBuilder::ref(pages[p]) + (p + 1 < pages.size() ? " " : "]");
    }
    pdf.set(pagesObj, "<< /Type /Pages /Kids " + kids + " /Count 3 >>");
    const int outlines = pdf.reserve();
    const int a = pdf.reserve(), b = pdf.reserve(), c = pdf.reserve();
    const auto dest = [&](size_t page) { return destArray(pages[page], "/XYZ 0 792 null"); };
    pdf.set(outlines,
        "<< /Type /Outlines /First " + PdfBuilder::ref(a) + " /Last " + PdfBuilder::ref(b)
            + " /Count 2 >>");
    pdf.set(a,
        "<< /Title (Loop A) /Parent " + PdfBuilder::ref(outlines) + " /Next " + PdfBuilder::ref(b)
            + " /Prev " + PdfBuilder::ref(b) + " /Dest " + dest(0) + " >>");
    pdf.set(b,
        "<< /Title (Loop B) /Parent " + PdfBuilder::ref(outlines) + " /Next " + PdfBuilder::ref(a)
            + " /Prev " + PdfBuilder::ref(a) + " /First " + PdfBuilder::ref(c) + " /Last "
            + PdfBuilder::ref(c) + " /Count 1 /Dest " + dest(1) + " >>");
    pdf.set(c,
        "<< /Title (Loop C) /Parent " + PdfBuilder::ref(b) + " /First " + PdfBuilder::ref(b)
            + " /Last " + PdfBuilder::ref(b) + " /Count 1 /Dest " + dest(2) + " >>");
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " /Outlines "
            + PdfBuilder::ref(outlines) + " >>");
    return pdf.finish(catalog);
}

// Link boxes of buildBadLinkTargetsPdf()'s first page (page space), in order: to page index
// -1, to page index 99999, to an object that is not a page, and a good link to page 2.
inline Box badLinkBox(int i)
{
    return {72.0 + i * 60.0, 100, 40, 14};
}
inline constexpr int badLinkCount = 4;

// Two pages; the first has links whose destinations lie outside the document, and one that
// works.
inline std::string buildBadLinkTargetsPdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    const int page1 = pdf.reserve(), page2 = pdf.reserve();
    const int notAPage = pdf.add("<< /Type /Annot /Subtype /Text /Rect [0 0 0 0] >>");
    const std::vector<std::string> dests = {"[-1 /XYZ 0 792 null]", "[99999 /Fit]",
        destArray(notAPage, "/Fit"), destArray(page2, "/XYZ 0 792 null")};
    std::string annots = "[";
    for (size_t i = 0; i < dests.size(); ++i) {
        const Box b = badLinkBox(int(i));
        const int link = pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(b.x) + " "
            + num(letterH - b.y - b.h) + " " + num(b.x + b.w) + " " + num(letterH - b.y)
            + "] /Border [0 0 0] /Dest " + dests[i] + " >>");
        annots += PdfBuilder::ref(link) + (i + 1 < dests.size() ? " " : "]");
    }
    PageContent c(letterH);
    c.text(textLeft, 80, "Links to page -1, page 99999, nowhere and page 2");
    const int content = pdf.add(PdfBuilder::stream("", c.ops()));
    pdf.set(page1,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj)
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + PdfBuilder::ref(font)
            + " >> >> /Contents " + PdfBuilder::ref(content) + " /Annots " + annots + " >>");
    addTextPage(pdf, page2, pagesObj, font, letterW, letterH, {{textLeft, "The second page"}});
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids [" + PdfBuilder::ref(page1) + " " + PdfBuilder::ref(page2)
            + "] /Count 2 >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " >>");
    return pdf.finish(catalog);
}

// The word on the pages of writeLargeFilePdf().
inline constexpr const char* largeFileWord = "ballast";

// Writes a document of `pageCount` Letter pages that carries an attachment of `attachmentBytes`
// (a repeating pattern), so the file is that large while its pages stay light. Streams the
// attachment, so the caller needs no buffer of that size. False when writing failed.
inline bool writeLargeFilePdf(std::FILE* out, uint64_t attachmentBytes, int pageCount)
{
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    std::vector<int> pages;
    for (int p = 0; p < pageCount; ++p)
        pages.push_back(pdf.reserve());
    std::string kids = "[";
    for (size_t p = 0; p < pages.size(); ++p) {
        addTextPage(pdf, pages[p], pagesObj, font, letterW, letterH,
            {{textLeft, "Page " + std::to_string(p + 1) + " carries " + largeFileWord}});
        kids += PdfBuilder::ref(pages[p]) + (p + 1 < pages.size() ? " " : "]");
    }
    pdf.set(
        pagesObj, "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(pageCount) + " >>");
    const int fileSpec = pdf.reserve();
    const int attachment = pdf.reserve(); // the last object: written after the others
    pdf.set(fileSpec,
        "<< /Type /Filespec /F (ballast.bin) /UF (ballast.bin) /EF << /F "
            + PdfBuilder::ref(attachment) + " >> >>");
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj)
            + " /Names << /EmbeddedFiles << /Names [(ballast.bin) " + PdfBuilder::ref(fileSpec)
            + "] >> >> >>");
    pdf.set(attachment, "@");
    // Every object but the attachment, as the builder writes them; then the attachment.
    std::string head = pdf.finish(catalog);
    head.erase(head.find(std::to_string(attachment) + " 0 obj\n@"));
    std::vector<uint64_t> offsets;
    for (size_t at = head.find(" 0 obj\n"); at != std::string::npos;
         at = head.find(" 0 obj\n", at + 1))
        offsets.push_back(head.rfind('\n', at) + 1);
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    offsets.push_back(head.size());
    const std::string open = std::to_string(attachment) + " 0 obj\n<< /Type /EmbeddedFile /Length "
        + std::to_string(attachmentBytes) + " >>\nstream\n";
    ok = ok && std::fwrite(open.data(), 1, open.size(), out) == open.size();
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char("0123456789abcdef\n"[i % 17]);
    for (uint64_t left = attachmentBytes; ok && left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, block.size()));
        ok = std::fwrite(block.data(), 1, n, out) == n;
        left -= n;
    }
    const std::string close = "\nendstream\nendobj\n";
    ok = ok && std::fwrite(close.data(), 1, close.size(), out) == close.size();
    const uint64_t xref = offsets.back() + open.size() + attachmentBytes + close.size();
    std::string tail = "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (uint64_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", (unsigned long long)off);
        tail += line;
    }
    tail += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root "
        + PdfBuilder::ref(catalog) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    ok = ok && std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
    return ok;
}

// The committed damaged documents: file name and bytes.
inline std::vector<std::pair<std::string, std::string>> damagedFixtures()
{
    return {
        {"broken_xref.pdf", buildBrokenXrefPdf()},
        {"encrypted.pdf", buildEncryptedPdf()},
        {"zero_pages.pdf", buildZeroPagePdf()},
        {"wide_page.pdf", buildWidePagePdf()},
        {"looping_outline.pdf", buildLoopingOutlinePdf()},
        {"bad_link_targets.pdf", buildBadLinkTargetsPdf()},
    };
}

} // namespace veloran::pdf_fixtures
