// Writes the two stand-in documents the development server publishes in place of the
// makers' handbook and User's Manual, each the size and kind of a real handbook: a title page
// with a picture, contents pages whose entries link to their chapters and sections, a few
// hundred pages of running text in parts, chapters and sections (a nested outline of the
// same), figures (drawings and a raster picture), cross references that link to other
// chapters, a link back to the contents on every page, and wide reference charts on
// landscape pages among the portrait ones.
//
//   c++ -std=c++20 -O1 -I tools/pdf_fixtures tools/dev_server/make_standin_documents.cpp -o make
//   ./make <output folder>     (writes brindlebook.pdf and user-manual.pdf)
#include "pdf_fixture_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace veloran::pdf_fixtures;

constexpr double pi = 3.14159265358979;
// Default text size in points for Canvas::text, also used to measure and wrap paragraphs, so the
// wrapped widths match what is drawn.
constexpr double bodySize = 11;
// Distance from one body baseline to the next. At 15 for 11 point text it leaves 4 points of air
// between lines.
constexpr double bodyStep = 15;
// In points, 72 to the inch. It is the left and right margin of the pages, and with 10 more points
// the place where a fresh page starts its content.
constexpr double margin = 72;

// Components run from 0 to 1, as the PDF colour operators expect, not from 0 to 255.
struct Rgb
{
    double r, g, b;
};
constexpr Rgb ink {0.1, 0.1, 0.1};
constexpr Rgb accent {0.45, 0.36, 0.05}; // the application's gold, darkened for print
constexpr Rgb muted {0.42, 0.42, 0.42};
constexpr Rgb gold {0.79, 0.66, 0.3};

// --- Content ----------------------------------------------------------------------------

struct Chapter
{
    std::string title;
    // Includes its article where it needs one ("the triad", "syncopation"), so sentence patterns
    // must not add another.
    std::string topic; // lower case, as it reads inside a sentence
    // Must hold at least one entry: paragraph() draws from it with its size as the bound, and
    // figure() takes a remainder by that size.
    std::vector<std::string> terms;
    bool landscape = false; // reference charts: landscape pages
};

struct Part
{
    std::string title;
    // The order matters: chapters are numbered straight through all parts, and those numbers go
    // into anchor names, printed titles and page headings.
    std::vector<Chapter> chapters;
};

struct Document
{
    // More than an output name: Layout::figure compares it with "user-manual.pdf" to choose the
    // kind of pictures, so renaming the manual also changes its figures.
    std::string fileName;
    std::string title;
    std::string subtitle;
    // Landscape chapters use the same two values swapped.
    double pageW, pageH; // the portrait body pages
    std::vector<Part> parts;
    // One list serves every chapter of the document, so a section index taken from one chapter
    // also exists in any other. Cross references rely on that.
    std::vector<std::string> sectionTitles; // "{T}" / "{t}": the chapter's topic
    // Patterns without placeholders are fine; fill() returns them unchanged.
    std::vector<std::string> sentences; // "{T}", "{t}", "{a}", "{b}": topic and two terms
    // A minimum: chapterPages adds 0 to 2 more. The figure goes in before the second paragraph, so
    // a section needs at least two to get one.
    int paragraphsPerSection;
};

// Changes a leading ASCII letter from a to z only. Empty text, capitals, digits and other bytes
// come back as they were.
std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// Replaces every occurrence of each placeholder. Section titles pass empty strings for `a` and
// `b`, so an "{a}" in a title would simply vanish.
std::string fill(
    std::string pattern, const Chapter& chapter, const std::string& a, const std::string& b)
{
    const std::map<std::string, std::string> values
        = {{"{T}", capitalised(chapter.topic)}, {"{t}", chapter.topic}, {"{a}", a}, {"{b}", b}};
    for (const auto& [key, value] : values) {
        // The search resumes behind the inserted value, so a value that contained its own
        // placeholder could not make the loop run forever. With an empty value `at` stays put and
        // the text that closed up is searched next.
        for (size_t at = pattern.find(key); at != std::string::npos; at = pattern.find(key, at))
            pattern.replace(at, key.size(), value), at += value.size();
    }
    return pattern;
}

// A small deterministic generator: the same documents on every run.
class Random
{
public:
    // Unsigned arithmetic wraps around by definition, so large seeds are fine and give the same
    // state on every platform.
    explicit Random(uint32_t seed)
        : m_state(seed * 2654435761u + 1)
    { }
    // Gives a number from 0 to bound - 1; `bound` must not be 0. Every call moves the state on, so
    // adding or removing a call changes all later draws from the same generator.
    uint32_t next(uint32_t bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of a generator of this kind repeat after short cycles, so they are dropped
        // before the remainder is taken.
        return (m_state >> 8) % bound;
    }

private:
    uint32_t m_state;
};

// Greedy line breaking at spaces: a word joins the current line while the joined text still fits
// `width` at this size. A single word wider than `width` is not split and gets a line to itself.
// Empty text gives no lines at all.
std::vector<std::string> wrap(const std::string& text, double width, double size)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The test for an empty line lets an overlong first word through; otherwise an empty line
        // would be pushed in front of it.
        if (!line.empty() && textWidth(candidate, size) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    // The loop stores a line only when the next word overflows it, so the last line is still
    // pending here.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// --- Drawing ----------------------------------------------------------------------------

// One page's content in page space (points, origin top-left, y down).
class Canvas
{
public:
    Canvas(double w, double h)
        : m_w(w)
        , m_h(h)
    { }
    double width() const { return m_w; }
    double height() const { return m_h; }

    // `encoded` must already be in the font's encoding. The font is named /F1, which the resource
    // dictionary built in write() has to define. PDF measures y upwards from the bottom edge,
    // hence m_h - baseline.
    void text(double x, double baseline, const std::string& encoded, double size = bodySize,
        Rgb colour = ink)
    {
        m_ops += "BT " + rgb(colour, "rg") + " /F1 " + num(size) + " Tf " + num(x) + " "
            + num(m_h - baseline) + " Td " + pdfString(encoded) + " Tj ET\n";
    }
    // A PDF rectangle starts at its lower left corner, while Box gives the upper left one, so the
    // height is subtracted too. On a page 800 high, a box at y 50 with height 20 starts at 800 -
    // 50 - 20 = 730.
    void rect(const Box& b, Rgb colour)
    {
        m_ops += rgb(colour, "rg") + " " + num(b.x) + " " + num(m_h - b.y - b.h) + " " + num(b.w)
            + " " + num(b.h) + " re f\n";
    }
    void frame(const Box& b, Rgb colour, double lineWidth = 1)
    {
        // Colour and line width persist in the PDF graphics state, so each drawing method sets its
        // own instead of relying on what was drawn before it.
        m_ops += rgb(colour, "RG") + " " + num(lineWidth) + " w " + num(b.x) + " "
            + num(m_h - b.y - b.h) + " " + num(b.w) + " " + num(b.h) + " re S\n";
    }
    void line(double x1, double y1, double x2, double y2, Rgb colour, double lineWidth = 1)
    {
        m_ops += rgb(colour, "RG") + " " + num(lineWidth) + " w " + num(x1) + " " + num(m_h - y1)
            + " m " + num(x2) + " " + num(m_h - y2) + " l S\n";
    }
    // An ellipse, filled or stroked, turned by `turn` radians.
    void ellipse(
        double cx, double cy, double rx, double ry, Rgb colour, bool filled, double turn = 0)
    {
        // The usual factor for approximating a quarter circle with one Bézier curve: the control
        // points lie this share of the radius along the tangents.
        const double k = 0.5523;
        const double c = std::cos(turn), s = std::sin(turn);
        // Turns a point given relative to the centre, then flips it into PDF space. As y points
        // down here, a positive `turn` is clockwise on the page.
        const auto at = [&](double x, double y) {
            return num(cx + x * c - y * s) + " " + num(m_h - (cy + x * s + y * c));
        };
        // Four curves, one per quarter, starting at (rx, 0) and passing (0, ry), (-rx, 0) and (0,
        // -ry) back to the start. The path ends where it began, so the stroked outline has no gap.
        m_ops += rgb(colour, filled ? "rg" : "RG") + " 1.2 w " + at(rx, 0) + " m " + at(rx, k * ry)
            + " " + at(k * rx, ry) + " " + at(0, ry) + " c " + at(-k * rx, ry) + " "
            + at(-rx, k * ry) + " " + at(-rx, 0) + " c " + at(-rx, -k * ry) + " " + at(-k * rx, -ry)
            + " " + at(0, -ry) + " c " + at(k * rx, -ry) + " " + at(rx, -k * ry) + " " + at(rx, 0)
            + " c " + (filled ? "f" : "S") + "\n";
    }
    // PDF paints an image into a unit square, so the matrix scales that square to the box and
    // moves it to the box's lower left corner. The q and Q around it restore the old matrix;
    // without them everything drawn later on the page would be scaled as well.
    void image(const std::string& name, const Box& b)
    {
        m_ops += "q " + num(b.w) + " 0 0 " + num(b.h) + " " + num(b.x) + " " + num(m_h - b.y - b.h)
            + " cm /" + name + " Do Q\n";
    }
    const std::string& ops() const { return m_ops; }

private:
    static std::string rgb(Rgb c, const char* op)
    {
        return num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + op;
    }
    double m_w, m_h;
    // Operators in painting order: later ones cover earlier ones, so callers draw backgrounds
    // first.
    std::string m_ops;
};

// A raster picture: a landscape at dusk, 160 x 100 pixels of 8-bit RGB.
std::string dusk()
{
    constexpr int w = 160, h = 100;
    std::string pixels;
    pixels.reserve(w * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Runs from 0 at the top to 0.99 in the last row, so the sky grows redder and brighter
            // towards the horizon.
            const double t = double(y) / h;
            double r = 0.15 + 0.8 * t, g = 0.12 + 0.45 * t, b = 0.35 + 0.2 * (1 - t);
            const double dx = x - 110.0, dy = y - 62.0; // the sun
            if (dx * dx + dy * dy < 14 * 14)
                r = 1.0, g = 0.85, b = 0.45;
            // Two waves added together keep the ridge between rows 52 and 88. At x = 110, the
            // sun's centre, it lies at about row 72.
            const double hill = 70 + 12 * std::sin(x / 17.0) + 6 * std::sin(x / 5.0);
            // Comes after the sun so that the hill overwrites its lower part: the disc reaches
            // down to about row 75, but the ridge there begins near row 72.
            if (y > hill)
                r = 0.12 + 0.05 * std::sin(x / 3.0), g = 0.22, b = 0.12;
            // The upper limit guards the conversion to a byte. No lower limit is needed, as the
            // smallest value any formula above gives is 0.12 - 0.05 = 0.07.
            for (const double v : {r, g, b})
                pixels += char(static_cast<unsigned char>(std::lround(std::min(1.0, v) * 255)));
        }
    }
    return PdfBuilder::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w)
            + " /Height " + std::to_string(h)
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true",
        pixels);
}

void drawStaff(Canvas& c, const Box& b, int seed)
{
    const double gap = 8;
    const double top = b.y + (b.h - 4 * gap) / 2;
    for (int i = 0; i < 5; ++i)
        c.line(b.x, top + i * gap, b.x + b.w, top + i * gap, ink, 0.8);
    c.line(b.x, top, b.x, top + 4 * gap, ink, 1.5);
    c.line(b.x + b.w, top, b.x + b.w, top + 4 * gap, ink, 1.5);
    const int notes = 8;
    for (int n = 0; n < notes; ++n) {
        // Nine heights, 0 to 8, then back to the lowest. With seed 5 the notes take steps 5, 6, 7,
        // 8, 0, 1, 2, 3.
        const int step = (n + seed) % 9;
        const double x = b.x + 40 + n * (b.w - 60) / notes;
        // One step is half a gap, so notes fall on lines and in spaces in turn. Step 0 is at top +
        // 40, one gap below the bottom line; step 8 is at top + 8, on the second line from the
        // top.
        const double y = top + 4 * gap + gap - step * gap / 2;
        // Every fourth note is coloured. The negative turn raises the right end of the head, as in
        // printed music.
        c.ellipse(x, y, 5.2, 3.6, n % 4 == 3 ? accent : ink, true, -0.35);
        c.line(x + 4.6, y - 1, x + 4.6, y - 26, ink, 1);
        // Step 0 lies at exactly the height of the line drawn here, top + 5 * gap, so the line
        // passes through the middle of the note head.
        if (y > top + 4 * gap + gap / 2) // ledger line below the staff
            c.line(x - 8, top + 5 * gap, x + 8, top + 5 * gap, ink, 0.8);
    }
}

// Places twelve keys evenly on a ring, clockwise from C at the top. The radius follows the shorter
// side of the box, so the ring stays round in a wide box.
void drawCircleOfFifths(Canvas& c, const Box& b)
{
    static const char* const keys[]
        = {"C", "G", "D", "A", "E", "B", "F#", "Db", "Ab", "Eb", "Bb", "F"};
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    // Leaves 16 points around the ring for the key discs, which have a radius of 11 and stick out
    // beyond it. A box of 260 by 200 gives 100 - 16 = 84.
    const double r = std::min(b.w, b.h) / 2 - 16;
    c.ellipse(cx, cy, r, r, muted, false);
    c.ellipse(cx, cy, r * 0.55, r * 0.55, gold, false);
    for (int i = 0; i < 12; ++i) {
        // A twelfth of a turn per key. Subtracting a quarter turn moves the first key from the
        // right to the top, and with y pointing down growing angles run clockwise.
        const double a = i * pi / 6 - pi / 2;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        c.ellipse(x, y, 11, 11, i == 0 ? accent : Rgb {0.93, 0.9, 0.82}, true);
        // Half the measured width centres the name sideways; the baseline sits a little below the
        // centre so that the letters look centred in height.
        c.text(x - textWidth(keys[i], 9) / 2, y + 3.2, keys[i], 9, i == 0 ? Rgb {1, 1, 1} : ink);
        // The spoke runs from the inner ring to r - 11, the edge of the key's disc, so it does not
        // cross the name although it is drawn after it.
        c.line(cx + r * 0.55 * std::cos(a), cy + r * 0.55 * std::sin(a),
            cx + (r - 11) * std::cos(a), cy + (r - 11) * std::sin(a), muted, 0.5);
    }
}

// Draws white keys of about 18 points, then black ones over them. The black keys come in a second
// loop because each overlaps two white ones, and the right-hand neighbour would otherwise paint
// over it.
void drawKeyboard(Canvas& c, const Box& b, int seed)
{
    const int whites = int(b.w / 18);
    // Stretches the keys so that a whole number fills the box exactly: 400 points give 22 keys of
    // about 18.18 points.
    const double kw = b.w / whites;
    for (int k = 0; k < whites; ++k) {
        // Marks every other key within a group of seven. With seed 0, where the first key is C,
        // that is C, E and G; other seeds move the pattern to the left.
        const bool marked = (k + seed) % 7 == 0 || (k + seed) % 7 == 2 || (k + seed) % 7 == 4;
        c.rect({b.x + k * kw, b.y, kw, b.h}, marked ? Rgb {0.96, 0.88, 0.62} : Rgb {1, 1, 1});
        c.frame({b.x + k * kw, b.y, kw, b.h}, ink, 0.7);
    }
    // Stops one short of the last white key, as a black key there would hang over the right edge
    // of the box.
    for (int k = 0; k + 1 < whites; ++k) {
        const int inOctave = k % 7;
        // Between E and F, and between B and C, there is no black key.
        if (inOctave == 2 || inOctave == 6)
            continue;
        // From 0.65 to 1.35 key widths, so the black key is centred on the border between white
        // keys k and k + 1.
        c.rect({b.x + (k + 0.65) * kw, b.y, kw * 0.7, b.h * 0.6}, ink);
    }
}

// Draws a grid whose first row is the heading, so `rows` counts one more than the rows of data.
// The heading's background is painted first, under the lines and text. Cell values are made up
// from row, column and `seed`, and are the same on every run.
void drawTable(Canvas& c, const Box& b, int columns, int rows, int seed, double size = 9)
{
    const double cw = b.w / columns, rh = b.h / rows;
    c.rect({b.x, b.y, b.w, rh}, Rgb {0.93, 0.9, 0.82});
    // One line more than there are rows, to close the grid at the bottom. The line under the
    // heading is picked out in the accent colour.
    for (int r = 0; r <= rows; ++r)
        c.line(b.x, b.y + r * rh, b.x + b.w, b.y + r * rh, r == 1 ? accent : muted, 0.5);
    for (int col = 0; col <= columns; ++col)
        c.line(b.x + col * cw, b.y, b.x + col * cw, b.y + b.h, muted, 0.5);
    static const char* const heads[] = {
        "Set", "ic1", "ic2", "ic3", "ic4", "ic5", "ic6", "Name", "Forte", "Prime", "Size", "Steps"};
    for (int col = 0; col < columns; ++col) {
        // The remainder lets tables wider than twelve columns repeat the headings instead of
        // reading past the array.
        c.text(b.x + col * cw + 4, b.y + rh - 4, heads[col % 12], size, accent);
        for (int r = 1; r < rows; ++r) {
            // The first column is a label, the others a digit from 0 to 8. With seed 2, row 1
            // starts with "3-1" and continues with (7 + 3 + 2) % 9 = 3.
            const std::string cell = col == 0 ? std::to_string(r + seed) + "-" + std::to_string(r)
                                              : std::to_string((r * 7 + col * 3 + seed) % 9);
            c.text(b.x + col * cw + 4, b.y + (r + 1) * rh - 4, cell, size);
        }
    }
}

// A picture of the application's window: rail, app bar, cards.
void drawWindow(Canvas& c, const Box& b, int seed)
{
    c.rect(b, Rgb {0.99, 0.97, 0.92});
    c.frame(b, muted, 1);
    c.rect({b.x, b.y, b.w, 26}, Rgb {0.95, 0.92, 0.84});
    c.text(b.x + 70, b.y + 17, "Veloran", 10);
    c.rect({b.x, b.y + 26, 56, b.h - 26}, Rgb {0.97, 0.94, 0.86});
    // One entry of the rail is highlighted, chosen by `seed`, so successive sections show a
    // different page as selected.
    for (int i = 0; i < 5; ++i)
        c.ellipse(b.x + 28, b.y + 50 + i * 34, 10, 10, i == seed % 5 ? gold : muted, true);
    for (int i = 0; i < 3; ++i) {
        // Starts 16 points right of the 56 point rail and ends 18 points before the window's right
        // edge. Cards follow every 48 points and are 38 high, which leaves 10 between them.
        const Box card {b.x + 72, b.y + 40 + i * 48, b.w - 90, 38};
        c.rect(card, Rgb {1, 1, 1});
        c.frame(card, Rgb {0.8, 0.78, 0.7}, 0.6);
        c.rect({card.x + card.w - 40, card.y + 12, 28, 14}, i == 1 ? accent : muted);
        c.line(card.x + 12, card.y + 15, card.x + 150, card.y + 15, ink, 1.5);
        c.line(card.x + 12, card.y + 26, card.x + 220, card.y + 26, muted, 0.8);
    }
}

// --- Layout -----------------------------------------------------------------------------

struct Anchor
{
    int page = -1;
    double y = 0;
};

// A link keeps its target by name because the target may be on a page not laid out yet. write()
// turns the name into a real destination once all anchors are known.
struct PendingLink
{
    Box box;
    std::string target; // anchor name
};

// The position in Layout::pages decides the printed number: index 0 is page 1.
struct Page
{
    Canvas canvas;
    std::vector<PendingLink> links;
};

// A tree of three levels: partPage adds parts, chapterPages hangs chapters with their sections
// below them. `anchor` is a name, resolved in write().
struct OutlineItem
{
    std::string title;
    std::string anchor;
    std::vector<OutlineItem> children;
};

// Turns a document into pages, anchors and an outline, without creating any PDF objects. `m_y` is
// the shared cursor: methods move it down by what they use, call ensure() before drawing, and
// newPage resets it. Page numbers printed in the text are looked up in `m_known`, while positions
// found during this run go into `anchors`.
class Layout
{
public:
    Layout(const Document& d, const std::map<std::string, Anchor>& known)
        : m_doc(d)
        , m_known(known)
    { }

    // Lays the whole document out; front matter first, then every part.
    void run()
    {
        titlePage();
        contentsPages();
        // Counted across parts, in the same order as contentsPages and crossReference count. All
        // three build anchor names from the number, so a different order in one of them would send
        // links to the wrong chapter.
        int chapterNumber = 0;
        for (size_t p = 0; p < m_doc.parts.size(); ++p) {
            const Part& part = m_doc.parts[p];
            // Has to come before the part's chapters: it adds the outline entry that chapterPages
            // appends to through outline.back().
            partPage(int(p), part);
            for (const Chapter& chapter : part.chapters)
                chapterPages(++chapterNumber, chapter);
        }
    }

    std::vector<Page> pages;
    std::map<std::string, Anchor> anchors;
    std::vector<OutlineItem> outline;

private:
    // The lowest baseline for running text on the current page. The 80 points below it keep text
    // clear of the page number and the Contents link. It depends on the last page's height, so it
    // is smaller on landscape pages.
    double bottom() const { return pages.back().canvas.height() - 80; }
    double left() const { return margin; }
    double textWidthHere() const { return pages.back().canvas.width() - 2 * margin; }
    // The last page's canvas. Adding a page may move the whole vector, so a reference from here
    // must not be kept across newPage() or ensure(); the drawing methods ask for it again each
    // time.
    Canvas& canvas() { return pages.back().canvas; }

    // Appends a page and puts the cursor at its top. With an empty `running` it stops there,
    // leaving the page without heading, page number and Contents link; the title page and the
    // first contents page use that.
    void newPage(double w, double h, const std::string& running)
    {
        pages.push_back({Canvas(w, h), {}});
        m_y = margin + 10;
        const int number = int(pages.size());
        if (running.empty())
            return;
        canvas().text(left(), 44, m_doc.title, 8, muted);
        canvas().text(w - margin - textWidth(running, 8), 44, running, 8, muted);
        canvas().line(left(), 50, w - margin, 50, gold, 0.6);
        const std::string n = std::to_string(number);
        canvas().text((w - textWidth(n, 9)) / 2, h - 36, n, 9, muted);
        const std::string back = "Contents";
        canvas().text(left(), h - 36, back, 9, accent);
        // The clickable box is a little larger than the word: 2 points on each side, and from 12
        // points above the baseline to 4 below.
        pages.back().links.push_back(
            {{left() - 2, h - 48, textWidth(back, 9) + 4, 16}, "contents"});
    }

    // Records the page that is current now, so it must be called after any page break for the
    // item. Using a name twice keeps the later position.
    void anchor(const std::string& name, double y) { anchors[name] = {int(pages.size()) - 1, y}; }

    // The printed number for an anchor, one more than its index. A name missing from `m_known`
    // gives 0 instead of an error.
    int pageOf(const std::string& name) const
    {
        const auto found = m_known.find(name);
        return found == m_known.end() ? 0 : found->second.page + 1;
    }

    void titlePage()
    {
        newPage(m_doc.pageW, m_doc.pageH, "");
        Canvas& c = canvas();
        c.rect({0, 0, m_doc.pageW, 14}, gold);
        c.text(left(), 170, m_doc.title, 34, accent);
        c.text(left(), 200, m_doc.subtitle, 14, muted);
        // 0.625 is 100 / 160, the picture's own proportions, so it fills the text width without
        // distortion.
        c.image("Im1", {left(), 250, m_doc.pageW - 2 * margin, (m_doc.pageW - 2 * margin) * 0.625});
        c.text(left(), m_doc.pageH - 110,
            "A stand-in document served by the local development server.", 10, muted);
        c.text(left(), m_doc.pageH - 94,
            "Generated text and pictures; the structure of a real handbook.", 10, muted);
        anchor("title", 0);
    }

    // One line per part, chapter and section, with its page number, each a link.
    void contentsPages()
    {
        struct Entry
        {
            int level;
            std::string text, target;
        };
        // The full list is built before anything is drawn, so that the loop below deals only with
        // spacing and page breaks.
        std::vector<Entry> entries;
        int chapterNumber = 0;
        for (size_t p = 0; p < m_doc.parts.size(); ++p) {
            entries.push_back(
                {0, partLabel(int(p)) + "  " + m_doc.parts[p].title, partAnchor(int(p))});
            for (const Chapter& chapter : m_doc.parts[p].chapters) {
                ++chapterNumber;
                entries.push_back({1, std::to_string(chapterNumber) + "  " + chapter.title,
                    chapterAnchor(chapterNumber)});
                for (size_t s = 0; s < m_doc.sectionTitles.size(); ++s)
                    entries.push_back({2,
                        std::to_string(chapterNumber) + "." + std::to_string(s + 1) + "  "
                            + fill(m_doc.sectionTitles[s], chapter, "", ""),
                        sectionAnchor(chapterNumber, int(s))});
            }
        }
        bool first = true;
        for (const Entry& e : entries) {
            const double step = e.level == 0 ? 24 : e.level == 1 ? 17 : 14;
            // The first entry always opens a new page, since the current one is still the title
            // page. Later entries do so only when their own step no longer fits.
            if (first || m_y + step > bottom()) {
                newPage(m_doc.pageW, m_doc.pageH, first ? "" : "Contents");
                if (first) {
                    anchor("contents", 60);
                    canvas().text(left(), 100, "Contents", 24, accent);
                    // Skips the large heading; further contents pages start at the normal height
                    // with a running heading instead.
                    m_y = 130;
                }
                first = false;
            }
            const double size = e.level == 0 ? 12 : e.level == 1 ? 11 : 9.5;
            const double indent = e.level * 16.0;
            m_y += step;
            const std::string page = std::to_string(pageOf(e.target));
            const double right = m_doc.pageW - margin;
            canvas().text(left() + indent, m_y, e.text, size, e.level == 0 ? accent : ink);
            // The dots start 6 points after the title and end at least 6 before the number. The
            // number is set flush right, so its width decides where they stop.
            const double dotsFrom = left() + indent + textWidth(e.text, size) + 6;
            const double dotsTo = right - textWidth(page, size) - 6;
            std::string dots;
            // Adds a dot while one more still fits. If the title leaves no room, the loop never
            // runs and no dots appear.
            while (textWidth(dots + ". ", size) < dotsTo - dotsFrom)
                dots += ". ";
            canvas().text(dotsFrom, m_y, dots, size, muted);
            canvas().text(right - textWidth(page, size), m_y, page, size);
            // Covers the whole row from the title to the page number, so a click on the dots works
            // too.
            pages.back().links.push_back(
                {{left() + indent - 2, m_y - size, right - left() - indent + 4, size + 4},
                    e.target});
        }
    }

    static std::string partLabel(int p)
    {
        static const char* const roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII"};
        // After eight parts the numerals start again at I. The anchors use the plain index, so
        // links stay distinct even then.
        return std::string("Part ") + roman[p % 8];
    }
    // These three functions are the only place where anchor names for parts, chapters and sections
    // are put together; contents, cross references and outline all go through them. Parts and
    // sections count from 0, chapters from 1.
    static std::string partAnchor(int p) { return "part-" + std::to_string(p); }
    static std::string chapterAnchor(int c) { return "chapter-" + std::to_string(c); }
    static std::string sectionAnchor(int c, int s)
    {
        return "section-" + std::to_string(c) + "-" + std::to_string(s);
    }

    void partPage(int p, const Part& part)
    {
        newPage(m_doc.pageW, m_doc.pageH, partLabel(p));
        anchor(partAnchor(p), 0);
        canvas().rect({0, m_doc.pageH * 0.3, m_doc.pageW, 6}, gold);
        canvas().text(left(), m_doc.pageH * 0.3 + 60, partLabel(p), 16, muted);
        canvas().text(left(), m_doc.pageH * 0.3 + 96, part.title, 30, accent);
        std::string summary
            = "This part has " + std::to_string(part.chapters.size()) + " chapters: ";
        // Commas between titles and "and" before the last: three chapters give "A, B and C", a
        // single one gets no separator.
        for (size_t i = 0; i < part.chapters.size(); ++i)
            summary += (i ? (i + 1 == part.chapters.size() ? " and " : ", ") : "")
                + part.chapters[i].title;
        m_y = m_doc.pageH * 0.3 + 130;
        for (const std::string& l : wrap(summary + ".", textWidthHere(), bodySize)) {
            m_y += bodyStep;
            canvas().text(left(), m_y, l);
        }
        // The children are filled in afterwards, by the chapterPages calls for this part.
        outline.push_back({partLabel(p) + ": " + part.title, partAnchor(p), {}});
    }

    // Starts every chapter on a page of its own, then writes for each section a heading, its
    // paragraphs with one figure among them, and a cross reference. `w`, `h` and `running` are
    // handed on to each helper, so that a page added by any of them has the chapter's orientation
    // and heading.
    void chapterPages(int number, const Chapter& chapter)
    {
        const double w = chapter.landscape ? m_doc.pageH : m_doc.pageW;
        const double h = chapter.landscape ? m_doc.pageW : m_doc.pageH;
        const std::string running = std::to_string(number) + "  " + chapter.title;
        newPage(w, h, running);
        anchor(chapterAnchor(number), m_y);
        canvas().text(left(), m_y + 30, "Chapter " + std::to_string(number), 12, muted);
        canvas().text(left(), m_y + 60, chapter.title, 24, accent);
        canvas().rect({left(), m_y + 72, 60, 3}, gold);
        m_y += 90;
        OutlineItem item {std::to_string(number) + ". " + chapter.title, chapterAnchor(number), {}};
        // Each chapter has its own generator, seeded by its number. Changing the terms of one
        // chapter therefore leaves the random draws in the others as they were.
        Random random(uint32_t(number * 97));
        for (size_t s = 0; s < m_doc.sectionTitles.size(); ++s) {
            const std::string title = std::to_string(number) + "." + std::to_string(s + 1) + "  "
                + fill(m_doc.sectionTitles[s], chapter, "", "");
            // Keeps a heading from standing alone at the foot of a page. Heading and first line
            // use 28 + 6 + 8 + 15 = 57 points, so the 60 asked for here leave room for both.
            ensure(60, w, h, running);
            m_y += 28;
            // Aims 20 points above the heading's baseline, so that the heading is fully visible
            // when a link jumps there.
            anchor(sectionAnchor(number, int(s)), m_y - 20);
            canvas().text(left(), m_y, title, 15, accent);
            m_y += 6;
            item.children.push_back({title, sectionAnchor(number, int(s)), {}});
            // For the handbook, with a base of 10, this gives 10 to 12 paragraphs.
            const int paragraphs = m_doc.paragraphsPerSection + int(random.next(3));
            for (int p = 0; p < paragraphs; ++p) {
                if (p == 1)
                    figure(number, int(s), chapter, w, h, running);
                paragraph(chapter, random, w, h, running);
            }
            crossReference(number, int(s), random, w, h, running);
        }
        // Goes to the part added last. That part's page must already have been written, as back()
        // on an empty outline is not allowed.
        outline.back().children.push_back(std::move(item));
    }

    // Starts a new page when `space` more points would pass bottom(). The cursor is reset in that
    // case, so positions must be worked out after this call, not before. It breaks at most once,
    // even if `space` is more than a whole page holds.
    void ensure(double space, double w, double h, const std::string& running)
    {
        if (m_y + space > bottom())
            newPage(w, h, running);
    }

    void paragraph(
        const Chapter& chapter, Random& random, double w, double h, const std::string& running)
    {
        std::string text;
        // 4 to 7 sentences.
        const int sentences = 4 + int(random.next(4));
        for (int i = 0; i < sentences; ++i) {
            const std::string& pattern
                = m_doc.sentences[random.next(uint32_t(m_doc.sentences.size()))];
            // Drawing the terms in separate statements fixes their order. As arguments of one call
            // they could be evaluated in either order, and the text might then differ between
            // compilers. Both draws can pick the same term.
            const std::string& a = chapter.terms[random.next(uint32_t(chapter.terms.size()))];
            const std::string& b = chapter.terms[random.next(uint32_t(chapter.terms.size()))];
            text += (text.empty() ? "" : " ") + fill(pattern, chapter, a, b);
        }
        m_y += 8;
        for (const std::string& l : wrap(text, w - 2 * margin, bodySize)) {
            // Asked for line by line, so a long paragraph may continue on the next page.
            ensure(bodyStep, w, h, running);
            m_y += bodyStep;
            canvas().text(left(), m_y, l);
        }
    }

    void figure(int chapter, int section, const Chapter& content, double w, double h,
        const std::string& running)
    {
        const double width = w - 2 * margin;
        const bool manual = m_doc.fileName == "user-manual.pdf";
        // Landscape chapters always get the wide chart. In the others the kind changes from
        // section to section: chapter 3, section index 4 gives 7 % 5 = 2, a keyboard.
        int kind = content.landscape ? 5 : (chapter + section) % 5;
        if (manual && kind < 2)
            kind = 4; // the manual's pictures show the application's window

        const double height = kind == 1 ? 200 : kind == 5 ? 260 : kind == 3 ? 150 : 110;
        // Asks for the picture and its caption together, so that they are not separated. A staff,
        // for example, uses 16 + 110 + 14 + 6 = 146 of the 150 points requested.
        ensure(height + 40, w, h, running);
        m_y += 16;
        // Made only now because ensure() may have moved the cursor to a new page.
        const Box box {left(), m_y, width, height};
        switch (kind) {
        case 0:
            drawStaff(canvas(), {box.x, box.y, std::min(width, 420.0), box.h}, chapter + section);
            break;
        case 1:
            drawCircleOfFifths(canvas(), {box.x, box.y, std::min(width, 260.0), box.h});
            break;
        case 2:
            drawKeyboard(canvas(), {box.x, box.y + 10, std::min(width, 400.0), box.h - 10},
                chapter + section);
            break;
        case 3:
            // 1.6 is the picture's width divided by its height, so 150 points high gives 240 wide.
            canvas().image("Im1", {box.x, box.y, box.h * 1.6, box.h});
            break;
        case 4:
            if (manual)
                drawWindow(canvas(), {box.x, box.y, 320, box.h + 60}, section), m_y += 60;
            else
                drawTable(canvas(), {box.x, box.y, width, box.h}, 7, 6, chapter);
            break;
        default:
            // The table takes 62 % of the width and the keyboard 34 %, with 4 % between them.
            // Twelve columns use each heading once; of the 14 rows 13 hold data.
            drawTable(canvas(), {box.x, box.y, width * 0.62, box.h}, 12, 14, chapter + section);
            drawKeyboard(
                canvas(), {box.x + width * 0.66, box.y, width * 0.34, box.h * 0.5}, section);
            break;
        }
        m_y += height + 14;
        const std::string caption = "Figure " + std::to_string(chapter) + "."
            + std::to_string(section + 1) + ": " + capitalised(content.topic) + ", "
            + content.terms[size_t(section) % content.terms.size()] + " marked.";
        canvas().text(left(), m_y, caption, 9, muted);
        m_y += 6;
    }

    // "See also" another chapter, with its page: a link.
    void crossReference(
        int chapter, int section, Random& random, double w, double h, const std::string& running)
    {
        int total = 0;
        // Pointers into the document, in numbering order: chapter n is at index n - 1.
        std::vector<const Chapter*> all;
        for (const Part& part : m_doc.parts) {
            for (const Chapter& c : part.chapters)
                all.push_back(&c), ++total;
        }
        // Chapters count from 1, hence the added 1. The document must have at least one chapter,
        // as next() cannot take a bound of 0.
        int other = 1 + int(random.next(uint32_t(total)));
        if (other == chapter)
            other = other % total + 1;
        // Points to the section at the same position in the other chapter, which exists because
        // all chapters share the list of section titles.
        const std::string target = sectionAnchor(other, section % int(m_doc.sectionTitles.size()));
        const std::string text = "See also section " + std::to_string(other) + "."
            + std::to_string(section % int(m_doc.sectionTitles.size()) + 1) + " of "
            + all[size_t(other - 1)]->title + ", on page " + std::to_string(pageOf(target)) + ".";
        ensure(bodyStep + 8, w, h, running);
        m_y += bodyStep + 8;
        canvas().text(left(), m_y, text, bodySize, accent);
        pages.back().links.push_back(
            {{left() - 2, m_y - bodySize, textWidth(text, bodySize) + 4, bodySize + 5}, target});
    }

    const Document& m_doc;
    const std::map<std::string, Anchor>& m_known;
    // Usually the baseline of the last line written, in points from the top of the current page.
    // Methods add their step first and draw afterwards.
    double m_y = 0;
};

std::string write(const Document& document)
{
    // Twice: the first pass finds every anchor's page, the second writes the page numbers
    // (the same layout, as no line's length decides a break).
    Layout firstPass(document, {});
    firstPass.run();
    Layout layout(document, firstPass.anchors);
    layout.run();

    PdfBuilder pdf;
    // Objects in a PDF refer to each other in circles: pages name their parent, and the parent
    // lists its pages. Numbers are therefore reserved first and the contents set later.
    const int catalog = pdf.reserve();
    const int pagesObj = pdf.reserve();
    const int font = addFont(pdf);
    const int picture = pdf.add(dusk());
    std::vector<int> pageObjs;
    // All pages get their numbers before any page is written, because links on the contents pages
    // point forward to pages that come much later.
    for (size_t i = 0; i < layout.pages.size(); ++i)
        pageObjs.push_back(pdf.reserve());
    // Turns an anchor name into a PDF destination. An unknown name makes at() throw, so a mistyped
    // link stops the program instead of producing a dead link.
    const auto destination = [&](const std::string& name) {
        const Anchor a = layout.anchors.at(name);
        // The height of the target page, not of the page with the link: a portrait page may link
        // to a landscape one, and the flip would be off by the difference.
        const double h = layout.pages[size_t(a.page)].canvas.height();
        // The null in place of a zoom factor tells the viewer to keep the current zoom when it
        // follows the link.
        return destArray(pageObjs[size_t(a.page)], "/XYZ 0 " + num(h - a.y) + " null");
    };
    // Shared by all pages. The names must match those written by Canvas::text (/F1) and passed to
    // Canvas::image (Im1).
    const std::string resources = "<< /Font << /F1 " + PdfBuilder::ref(font)
        + " >> /XObject << /Im1 " + PdfBuilder::ref(picture) + " >> >>";
    for (size_t i = 0; i < layout.pages.size(); ++i) {
        const Page& page = layout.pages[i];
        const double h = page.canvas.height();
        std::string annots;
        for (const PendingLink& link : page.links) {
            const Box& b = link.box;
            // A link's rectangle is given by its lower left and upper right corners, so here both
            // ends of the box are flipped. The zero border stops viewers from drawing a frame
            // around it.
            annots += (annots.empty() ? "" : " ")
                + PdfBuilder::ref(pdf.add("<< /Type /Annot /Subtype /Link /Rect [" + num(b.x) + " "
                    + num(h - b.y - b.h) + " " + num(b.x + b.w) + " " + num(h - b.y)
                    + "] /Border [0 0 0] /Dest " + destination(link.target) + " >>"));
        }
        const int content = pdf.add(PdfBuilder::stream("", page.canvas.ops()));
        pdf.set(pageObjs[i],
            "<< /Type /Page /Parent " + PdfBuilder::ref(pagesObj) + " /MediaBox [0 0 "
                + num(page.canvas.width()) + " " + num(h) + "] /Resources " + resources
                + " /Contents " + PdfBuilder::ref(content)
                + (annots.empty() ? "" : " /Annots [" + annots + "]") + " >>");
    }
    std::string kids;
    for (const int obj : pageObjs)
        kids += (kids.empty() ? "" : " ") + PdfBuilder::ref(obj);
    // All pages hang directly under this one node, so the count is simply their number. The order
    // of the kids is the reading order.
    pdf.set(pagesObj,
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageObjs.size()) + " >>");

    // The outline: the contents, then parts > chapters > sections; parts open, chapters closed.
    std::vector<OutlineItem> top;
    top.push_back({"Contents", "contents", {}});
    for (OutlineItem& item : layout.outline)
        top.push_back(std::move(item));
    // Reserved early because the top entries name it as their parent, while its own contents need
    // the numbers and count that come from writing them.
    const int root = pdf.reserve();
    // A local struct cannot use the variables of the function around it, so the builder and the
    // lookup are handed in as members. Being a member function also lets `level` call itself.
    struct Writer
    {
        PdfBuilder& pdf;
        const std::function<std::string(const std::string&)>& destination;
        // Writes `items` under `parent`; answers the first and last object and the count of
        // entries shown when the parent is open.
        std::tuple<int, int, int> level(
            const std::vector<OutlineItem>& items, int parent, int depth)
        {
            // All entries of one level are reserved together, since each names its neighbours
            // before and after it. `items` must not be empty, because front() and back() are read
            // at the end; the top level always has "Contents", and the recursive call is made only
            // for entries with children.
            std::vector<int> objs;
            for (size_t i = 0; i < items.size(); ++i)
                objs.push_back(pdf.reserve());
            int visible = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                std::string s = "<< /Title " + pdfString(items[i].title) + " /Parent "
                    + PdfBuilder::ref(parent) + " /Dest " + destination(items[i].anchor);
                if (i > 0)
                    s += " /Prev " + PdfBuilder::ref(objs[i - 1]);
                if (i + 1 < objs.size())
                    s += " /Next " + PdfBuilder::ref(objs[i + 1]);
                ++visible;
                if (!items[i].children.empty()) {
                    const auto [first, last, count] = level(items[i].children, objs[i], depth + 1);
                    const bool open = depth == 0;
                    s += " /First " + PdfBuilder::ref(first) + " /Last " + PdfBuilder::ref(last)
                        + " /Count "
                        + std::to_string(open ? count : -int(items[i].children.size()));
                    if (open)
                        visible += count;
                }
                pdf.set(objs[i], s + " >>");
            }
            return {objs.front(), objs.back(), visible};
        }
    };
    const std::function<std::string(const std::string&)> dest = destination;
    Writer writer {pdf, dest};
    const auto [first, last, count] = writer.level(top, root, 0);
    pdf.set(root,
        "<< /Type /Outlines /First " + PdfBuilder::ref(first) + " /Last " + PdfBuilder::ref(last)
            + " /Count " + std::to_string(count) + " >>");
    // /UseOutlines asks the viewer to show the outline panel when the document opens.
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(pagesObj) + " /Outlines "
            + PdfBuilder::ref(root) + " /PageMode /UseOutlines /Info << /Title "
            + pdfString(document.title) + " >> >>");
    // Must come last: the object numbers reserved in this function have all been given their
    // contents by now.
    return pdf.finish(catalog);
}

// Patterns for the handbook. {T} is meant for the start of a sentence, as it is capitalised, and
// {t} for the middle. Adding or removing an entry changes the bound of the random draw, and with
// it the text of the whole handbook.
const std::vector<std::string> handbookSentences = {
    "{T} is one of the first ideas a player meets, and one of the last to be fully understood.",
    "Start from C and play {t} slowly, naming each {a} aloud as you go.",
    "The figure shows {t} with every {a} marked, so that the pattern can be seen at a glance.",
    "Listen to how the {a} pulls towards the {b}; that pull gives {t} its character.",
    "Compare {t} with the {a} of the previous chapter: the spelling changes, the sound does not.",
    "Write {t} out in all twelve keys; the pattern of whole and half steps stays the same.",
    "When the {a} moves by a fifth the ear hears a strong arrival, by a second a gentle one.",
    "Teachers often use {t} to explain the {a}, because the two share the same arithmetic.",
    "Sing the {a} first, then play it, and check that both agree.",
    "A common mistake is to count the starting {a} twice: count steps, not notes.",
    "In jazz and in popular songs {t} turns up in almost every chorus.",
    "Mark each {a} with its number above the staff, and each {b} below it.",
    "The tool pages can play {t} at any tempo, with the {a} sounded a little louder.",
    "Try the exercises at the end of the chapter before reading on.",
    "Composers from Bach to the present day have leaned on the {a} in the same way.",
    "Nothing here needs an instrument, but a keyboard makes the {b} easier to see.",
    "Once the {a} is familiar, the {b} follows with very little extra work.",
    "The resonance of the lowest {a} colours everything above it.",
};

// The same scheme for the manual. Topics appear here as things in a window, so its chapters use
// terms such as "toolbar" or "slider".
const std::vector<std::string> manualSentences = {
    "{T} is reached from the side menu or with its keyboard shortcut.",
    "Open {t} and look at the {a} at the top of the window.",
    "The {a} remembers its state between runs, so you can pick up where you left off.",
    "Choose the {a} with the pointer, or press Tab until it has the focus and then Space.",
    "If the {a} is greyed out, the document has not finished downloading yet.",
    "The picture shows {t} in the light theme; the dark theme uses the same layout.",
    "Every change to the {a} is kept at once; there is nothing to save.",
    "Press Escape to close the {b} and return to the page you were reading.",
    "The {a} and the {b} work together: change one and the other follows.",
    "Keyboard shortcuts for {t} can be changed in Settings, under Keyboard Shortcuts.",
    "When something goes wrong, the log in the support folder says what happened.",
    "The magnifying glass shows the {a} enlarged under the pointer.",
    "Search finds every match in the document and lists them with a line of context.",
    "Thumbnails give an overview of the pages; click one to go there.",
    "On a small screen the {a} moves into the overflow menu.",
    "Most users leave the {a} at its default value.",
};

// Both documents are built on the first call and kept until the program ends, so the reference
// stays valid.
const std::vector<Document>& documents()
{
    // Chapters are numbered by their position here, so inserting one renumbers all that follow and
    // changes their text, which is seeded by the number. A trailing `true` makes a chapter
    // landscape; when left out, it is portrait.
    static const std::vector<Document> all = {
        {"brindlebook.pdf", "Brindlebook", "A handbook of scales, harmony and form", letterW,
            letterH,
            {
                {"Foundations",
                    {
                        {"Pitch and pitch classes", "the pitch class",
                            {"octave", "note name", "register", "semitone"}},
                        {"Intervals", "the interval", {"step", "semitone", "fifth", "inversion"}},
                        {"Scales and their steps", "the major scale",
                            {"whole step", "half step", "scale degree", "tonic"}},
                        {"Keys and signatures", "the key signature",
                            {"sharp", "flat", "relative minor", "tonic"}},
                        {"Reading the staff", "the staff",
                            {"clef", "ledger line", "note head", "stem"}},
                    }},
                {"Modes and colours",
                    {
                        {"The church modes", "the Dorian mode",
                            {"mode", "raised sixth", "final", "tonic"}},
                        {"Pentatonic scales", "the pentatonic scale",
                            {"gap", "major third", "step", "melody"}},
                        {"Symmetric scales", "the whole-tone scale",
                            {"tritone", "augmented triad", "whole step", "cycle"}},
                        {"Altered scales", "the altered scale",
                            {"flat ninth", "sharp fifth", "dominant", "tension"}},
                        {"Mode mixture", "mode mixture",
                            {"borrowed chord", "minor subdominant", "flat sixth", "colour"}},
                    }},
                {"Harmony",
                    {
                        {"Triads", "the triad", {"root", "third", "fifth", "inversion"}},
                        {"Seventh chords", "the seventh chord",
                            {"dominant seventh", "leading tone", "resolution", "root"}},
                        {"Root cycles", "the root cycle",
                            {"cycle of fifths", "root", "progression", "cadence"}},
                        {"Cadences", "the cadence",
                            {"dominant", "tonic", "plagal cadence", "half cadence"}},
                        {"Voice leading", "voice leading",
                            {"common tone", "parallel fifth", "voice", "resolution"}},
                    }},
                {"Rhythm and form",
                    {
                        {"Metre", "the metre", {"beat", "bar", "downbeat", "time signature"}},
                        {"Syncopation", "syncopation", {"offbeat", "accent", "tie", "groove"}},
                        {"Phrases", "the phrase", {"antecedent", "consequent", "cadence", "motif"}},
                        {"Song forms", "the song form", {"verse", "chorus", "bridge", "section"}},
                        {"Variation", "variation", {"theme", "ornament", "motif", "texture"}},
                    }},
                {"Appendices",
                    {
                        {"Reference charts", "the reference chart",
                            {"interval class", "prime form", "set", "vector"}, true},
                        {"Interval-class vectors", "the interval-class vector",
                            {"interval class", "set", "complement", "vector"}, true},
                        {"Glossary", "the glossary", {"term", "definition", "example", "entry"}},
                        {"Exercises with answers", "the exercise",
                            {"answer", "interval", "chord", "scale"}},
                    }},
            },
            {"What {t} means", "{T} on the keyboard", "Hearing {t}", "Writing {t} down",
                "Exercises"},
            handbookSentences, 10},
        {"user-manual.pdf", "Veloran User's Manual",
            "Everything the application does, page by page", a4W, a4H,
            {
                {"Getting started",
                    {
                        {"The window", "the window",
                            {"navigation rail", "app bar", "side menu", "page"}},
                        {"Tool pages", "a tool page",
                            {"scale", "chord", "tempo", "navigation rail"}},
                        {"Downloading documents", "a download",
                            {"progress bar", "status page", "server", "copy"}},
                    }},
                {"Reading documents",
                    {
                        {"Page layouts", "the page layout",
                            {"single page", "double page", "horizontal strip", "toolbar"}},
                        {"Zoom", "zoom", {"zoom popover", "percentage", "page width", "slider"}},
                        {"Search", "search", {"search field", "result list", "match", "counter"}},
                        {"Thumbnails and contents", "the thumbnail strip",
                            {"thumbnail", "outline", "chapter", "popover"}},
                        {"The magnifying glass", "the magnifying glass",
                            {"glass", "pointer", "enlargement", "text"}},
                    }},
                {"Web pages and shortcuts",
                    {
                        {"Embedded web pages", "a web page",
                            {"address", "reload button", "link", "page"}},
                        {"Keyboard shortcuts", "a keyboard shortcut",
                            {"shortcut", "recorder", "conflict", "action"}},
                    }},
                {"Settings and support",
                    {
                        {"Settings", "the Settings page",
                            {"switch", "drop-down", "card", "search field"}},
                        {"Themes and dark mode", "the theme",
                            {"dark mode", "colour", "contrast", "system setting"}},
                        {"Logs and support", "the support page",
                            {"log file", "archive", "mail", "folder"}},
                        {"Keyboard reference", "the keyboard reference",
                            {"shortcut", "action", "modifier", "key"}, true},
                    }},
            },
            {"About {t}", "Using {t}", "Tips for {t}", "When {t} does not respond"},
            manualSentences, 9},
    };
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage, 1 a file that could not be written.
    if (argc != 2) {
        std::cerr << "usage: make_standin_documents <output folder>\n";
        return 2;
    }
    for (const Document& document : documents()) {
        const std::string path = std::string(argv[1]) + "/" + document.fileName;
        // Binary mode keeps line ends as they are. On Windows, text mode would add bytes, spoil
        // the image data and shift the byte offsets by which a PDF finds its objects. The output
        // folder has to exist, as a file stream does not create it.
        std::ofstream out(path, std::ios::binary);
        out << write(document);
        // Also catches a failed open, which leaves the stream in an error state so that the output
        // above does nothing. The first failure ends the program; a document written before it
        // stays in the folder.
        if (!out) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
