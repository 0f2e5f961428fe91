/*
 * Reads page text through Poppler, with a box and a line number per UTF-16 unit on request, and
 * provides a small thread pool for running jobs. A read borrows an open document, turns the page's
 * words into one string with its own spaces and line breaks, and gives the document back.
 * Concurrent reads thus work on separate documents and share only the idle list, which the mutex
 * guards. When boxes are wanted, text, boxes and lines grow together, so one index serves all
 * three.
 */
#include "pdfview/pdf_text_reader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <poppler/qt6/poppler-qt6.h>
#include <stdexcept>

namespace veloran {

namespace {

constexpr char16_t kLineEndHyphen = 0xFFFE;
// At most this many reading threads; one core is left to the renderer and the interface.
constexpr int kMaxTextThreads = 4;

QPointer<PdfTextThreads> s_threads;

bool isLigature(char32_t c)
{
    return c >= 0xFB00 && c <= 0xFB06;
}

// Appends one unit of text with its box and line (a line of −1 marks the reader's own
// separators, which have no box).
void appendUnit(PdfPageText& out, QChar unit, const QRectF& box, int line, bool withBoxes)
{
    out.text.append(unit);
    if (withBoxes) {
        out.boxes.append(box);
        out.lines.append(line);
    }
}

// A ligature's letters share its glyph box along the direction the text runs.
QRectF shareOf(const QRectF& box, int part, int parts)
{
    if (box.width() >= box.height()) {
        const qreal w = box.width() / parts;
        return QRectF(box.left() + part * w, box.top(), w, box.height());
    }
    const qreal h = box.height() / parts;
    return QRectF(box.left(), box.top() + part * h, box.width(), h);
}

// Two counters run here: i steps over UTF-16 units and glyph over code points, so a surrogate pair
// advances them by 2 and 1. Both halves of a pair get the same box, and a ligature adds several
// letters for its one glyph, which keeps one box per unit of the output.
void appendWord(PdfPageText& out, const Poppler::TextBox& word, int line, bool withBoxes)
{
    const QString text = word.text();
    int glyph = 0; // the engine gives one box per code point
    for (qsizetype i = 0; i < text.size(); ++glyph) {
        const bool pair
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QRectF box = withBoxes ? word.charBoundingBox(glyph) : QRectF();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (isLigature(c)) {
            const QString letters = QChar(c).decomposition();
            for (qsizetype k = 0; k < letters.size(); ++k)
                appendUnit(
                    out, letters[k], shareOf(box, int(k), int(letters.size())), line, withBoxes);
        } else {
            appendUnit(out, text[i], box, line, withBoxes);
            if (pair)
                appendUnit(out, text[i + 1], box, line, withBoxes);
        }
        i += pair ? 2 : 1;
    }
}

bool endsInHyphen(const QString& text)
{
    return !text.isEmpty() && (text.back() == QLatin1Char('-') || text.back() == QChar(0x00AD));
}

bool startsWithLetter(const QString& text)
{
    return !text.isEmpty() && text.front().isLetter();
}

} // namespace

// Boxes of one line are merged into one rectangle, and a new one starts when the line number
// changes. Text read without boxes gives an empty list, because the loop stops at the shorter of
// the two arrays.
QList<QRectF> PdfPageText::boundsOf(int start, int end) const
{
    QList<QRectF> rects;
    int lastLine = -1;
    const int stop = std::min(end, int(std::min(boxes.size(), lines.size())));
    for (int u = std::max(0, start); u < stop; ++u) {
        if (lines[u] < 0)
            continue;
        if (rects.isEmpty() || lines[u] != lastLine) {
            rects.append(boxes[u]);
            lastLine = lines[u];
        } else {
            rects.last() = rects.last().united(boxes[u]);
        }
    }
    return rects;
}

PdfTextReader::PdfTextReader(QByteArray fileBytes)
    : m_bytes(std::move(fileBytes))
{ }

PdfTextReader::~PdfTextReader() = default;

// Parsing happens outside the lock, so a thread opening a document does not hold up the others. A
// new one is opened only when none is idle, so there are no more documents than reads that ran at
// once.
std::unique_ptr<Poppler::Document> PdfTextReader::borrow() const
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Poppler::Document> document = std::move(m_idle.back());
            m_idle.pop_back();
            return document;
        }
    }
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(m_bytes);
    if (!document || document->isLocked())
        throw std::runtime_error("the text reader cannot open the document");
    return document;
}

void PdfTextReader::giveBack(std::unique_ptr<Poppler::Document> document) const
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(document));
}

PdfPageText PdfTextReader::read(int pageIndex, bool withBoxes) const
{
    std::unique_ptr<Poppler::Document> document = borrow();
    std::vector<std::unique_ptr<Poppler::TextBox>> words;
    bool pageRead = false;
    if (pageIndex >= 0 && pageIndex < document->numPages()) {
        if (const std::unique_ptr<Poppler::Page> page = document->page(pageIndex)) {
            words = page->textList();
            pageRead = true;
        }
    }
    // The document itself opened, so it goes back to the idle list before the throw and later
    // reads can use it.
    if (!pageRead) {
        giveBack(std::move(document));
        throw std::runtime_error("page " + std::to_string(pageIndex + 1) + " cannot be read");
    }

    PdfPageText out;
    int line = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const Poppler::TextBox& word = *words[i];
        appendWord(out, word, line, withBoxes);
        if (i + 1 == words.size())
            break;
        // Words linked by nextWord share a line; a word without a successor ends it.
        if (word.nextWord()) {
            if (word.hasSpaceAfter())
                appendUnit(out, QLatin1Char(' '), {}, -1, withBoxes);
            continue;
        }
        // The line ends here.
        if (endsInHyphen(out.text) && startsWithLetter(words[i + 1]->text()))
            out.text.back() = QChar(kLineEndHyphen);
        else {
            appendUnit(out, QLatin1Char('\r'), {}, -1, withBoxes);
            appendUnit(out, QLatin1Char('\n'), {}, -1, withBoxes);
        }
        ++line;
    }
    words.clear(); // before the document they were read from goes back
    giveBack(std::move(document));
    return out;
}

PdfTextThreads::PdfTextThreads()
{
    // With 8 cores this gives 4 threads, with 3 it gives 2, and with a single core the lower bound
    // keeps 1.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, kMaxTextThreads));
    m_pool.setObjectName(QStringLiteral("PdfText"));
}

PdfTextThreads::~PdfTextThreads()
{
    // Jobs still queued are dropped; those already running are waited for, while this object still
    // exists for them to call deliver on.
    m_pool.clear();
    m_pool.waitForDone();
}

PdfTextThreads& PdfTextThreads::instance()
{
    if (!s_threads) {
        // Owned by the application object so the threads stop before the application ends.
        auto* threads = new PdfTextThreads();
        // Qt requires parent and child to live in the same thread, so the first call belongs on
        // the application object's thread.
        threads->setParent(QCoreApplication::instance());
        s_threads = threads;
    }
    return *s_threads;
}

void PdfTextThreads::start(std::function<void()> job, int priority)
{
    m_pool.start(std::move(job), priority);
}

void PdfTextThreads::deliver(std::function<void()> then)
{
    // Queued, so a job on a pool thread returns at once and the function runs later in the event
    // loop of the thread this object lives in.
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

} // namespace veloran
