/*
 * Turns two points, or a request for the whole document, into selected text and its outlines,
 * computed by the PDF engine on the worker. One selection job runs at a time, and m_waiting holds
 * just the newest request meanwhile, so quick successive requests do not pile up. m_generation
 * rises with each request taken and each clear(), and accept() drops pages computed under an older
 * number. Line boxes for hit tests are loaded page by page on their own path and cached until the
 * document changes.
 */
#include "pdfview/pdf_text_selection.h"

#include "engine/async.h"
#include "pdfview/pdf_worker.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace veloran {

// The engine work, on the PDF worker; results come back through the selection's own checks.
struct PdfTextSelectionJobs
{
    // The engine selects only between points on characters: a point beside a line moves onto
    // its nearest character, one between lines to the start of the next line (a start) or
    // the end of the line before (an end).
    static std::optional<QPointF> snapToText(const QList<QPolygonF>& lines, QPointF p, bool start)
    {
        // The nearest lines above and below a point that is level with none. With lines at y 10–20
        // and 30–40, a point at y 25 becomes the left end of the lower line as a start and the
        // right end of the upper one as an end. At y 50 a start has no line after it and gives
        // none.
        std::optional<QRectF> before;
        std::optional<QRectF> after;
        for (const QPolygonF& line : lines) {
            const QRectF r = line.boundingRect();
            if (p.y() >= r.top() && p.y() <= r.bottom())
                return QPointF(std::clamp(p.x(), r.left() + 0.5, r.right() - 0.5), r.center().y());
            if (r.bottom() < p.y() && (!before || r.bottom() > before->bottom()))
                before = r;
            if (r.top() > p.y() && (!after || r.top() < after->top()))
                after = r;
        }
        if (start && after)
            return QPointF(after->left() + 0.5, after->center().y());
        if (!start && before)
            return QPointF(before->right() - 0.5, before->center().y());
        return std::nullopt;
    }

    // A missing `from` means the document's beginning, a missing `to` its end.
    static QList<PdfSelectedText> resolve(const PdfDocumentRef& document,
        std::optional<PdfTextPoint> from, std::optional<PdfTextPoint> to)
    {
        QPdfDocument* engine = document->engineDocument();
        QList<PdfSelectedText> pages;
        const int first = from ? from->pageIndex : 0;
        const int last = to ? to->pageIndex : document->pageCount() - 1;
        for (int page = first; page <= last; ++page) {
            const QSizeF size = document->pageSize(page);
            const bool starts = from && page == from->pageIndex;
            const bool ends = to && page == to->pageIndex;
            QPdfSelection selection = engine->getAllText(page);
            // Pages strictly between the two ends keep their whole text and need no snapping.
            if (starts || ends) {
                const QList<QPolygonF> lines = selection.bounds();
                const std::optional<QPointF> a
                    = snapToText(lines, starts ? from->point : QPointF(0, 0), true);
                const std::optional<QPointF> b = snapToText(
                    lines, ends ? to->point : QPointF(size.width(), size.height()), false);
                // Snapping can cross the points: both in the gap between lines at y 10–20 and
                // 30–40 give a start at y 35 and an end at y 15, so nothing is selected here.
                // Heights within 0.5 count as the same line, where x decides.
                if (!a || !b || a->y() > b->y() + 0.5
                    || (std::abs(a->y() - b->y()) <= 0.5 && a->x() > b->x()))
                    continue;
                selection = engine->getSelection(page, *a, *b);
            }
            if (!selection.isValid() || selection.text().isEmpty())
                continue;
            pages.append({page, selection.bounds(), selection.text()});
        }
        return pages;
    }

    static QCoro::Task<> run(QPointer<PdfTextSelection> self, PdfDocumentRef document,
        quint64 generation, std::optional<PdfTextPoint> from, std::optional<PdfTextPoint> to)
    {
        QList<PdfSelectedText> pages;
        try {
            auto job = PdfWorker::instance().run<QList<PdfSelectedText>>(PdfWorkPriority::viewer,
                [document, from, to] { return resolve(document, from, to); });
            pages = co_await std::move(job);
        } catch (const std::exception&) {
            // Nothing selectable: the selection stays empty.
        }
        // Reached after a failure too: accept() clears m_running, and without that no later
        // request would start.
        if (self)
            self->accept(generation, std::move(pages));
    }

    static QCoro::Task<> loadLines(
        QPointer<PdfTextSelection> self, PdfDocumentRef document, int pageIndex)
    {
        QList<QPolygonF> boxes;
        try {
            auto job = PdfWorker::instance().run<QList<QPolygonF>>(
                PdfWorkPriority::text, [document, pageIndex] {
                    return document->engineDocument()->getAllText(pageIndex).bounds();
                });
            boxes = co_await std::move(job);
        } catch (const std::exception&) { }
        // After a failure the empty list is delivered as well, so the page counts as loaded and
        // lineBoxes() does not read it again.
        if (self)
            self->acceptLineBoxes(document->id(), pageIndex, std::move(boxes));
    }
};

PdfTextSelection::PdfTextSelection(QObject* parent)
    : QObject(parent)
{ }

PdfTextSelection::~PdfTextSelection() = default;

void PdfTextSelection::setDocument(PdfDocumentRef document)
{
    if (document == m_document)
        return;
    m_document = std::move(document);
    m_lineBoxes.clear();
    m_lineBoxesLoading.clear();
    // Raises the generation, so a job still running on the old document is ignored when it
    // reports. A request for the new one waits until then.
    clear();
}

void PdfTextSelection::select(PdfTextPoint anchor, PdfTextPoint focus)
{
    // Reading order: by page, then top to bottom, then left to right.
    const auto before = [](const PdfTextPoint& a, const PdfTextPoint& b) {
        if (a.pageIndex != b.pageIndex)
            return a.pageIndex < b.pageIndex;
        if (a.point.y() != b.point.y())
            return a.point.y() < b.point.y();
        return a.point.x() < b.point.x();
    };
    // resolve() walks from the first page up to the last and would find nothing with the ends
    // reversed across pages.
    if (before(focus, anchor))
        std::swap(anchor, focus);
    start({anchor, focus});
}

void PdfTextSelection::selectAll()
{
    start({std::nullopt, std::nullopt});
}

// Cancels both the waiting request and, through the generation, the running one.
void PdfTextSelection::clear()
{
    ++m_generation;
    m_waiting.reset();
    if (m_pages.isEmpty())
        return;
    m_pages.clear();
    emit changed();
}

QString PdfTextSelection::text() const
{
    QStringList texts;
    for (const PdfSelectedText& page : m_pages)
        texts.append(page.text);
    return texts.join(QLatin1Char('\n'));
}

void PdfTextSelection::start(Request request)
{
    if (!m_document || m_document->pageCount() == 0)
        return;
    // The previous pages stay in m_pages until accept() replaces them, so text() still returns the
    // old selection meanwhile.
    ++m_generation;
    m_waiting = std::move(request);
    if (!m_running)
        runNext();
}

void PdfTextSelection::runNext()
{
    if (!m_waiting || !m_document)
        return;
    const Request request = *m_waiting;
    m_waiting.reset();
    m_running = true;
    // m_generation belongs to the request just taken, since start() changes both together.
    detach(PdfTextSelectionJobs::run(this, m_document, m_generation, request.from, request.to));
}

// If requests 2 and 3 come while 1 runs, 3 overwrites 2 in m_waiting, the result of 1 is dropped
// as outdated, and runNext() starts 3.
void PdfTextSelection::accept(quint64 generation, QList<PdfSelectedText> pages)
{
    m_running = false;
    if (generation == m_generation) {
        m_pages = std::move(pages);
        emit changed();
    }
    runNext();
}

// Does not wait: null means not loaded yet, and lineBoxesLoaded tells when to ask again. The
// pointer leads into m_lineBoxes, so it must not be kept past a document change, which clears it.
const QList<QPolygonF>* PdfTextSelection::lineBoxes(int pageIndex)
{
    const auto it = m_lineBoxes.constFind(pageIndex);
    if (it != m_lineBoxes.constEnd())
        return &*it;
    if (m_document && pageIndex >= 0 && pageIndex < m_document->pageCount()
        && !m_lineBoxesLoading.contains(pageIndex)) {
        m_lineBoxesLoading.insert(pageIndex);
        detach(PdfTextSelectionJobs::loadLines(this, m_document, pageIndex));
    }
    return nullptr;
}

// Also false while the page's boxes are loading. A margin of 2 around each box lets near misses
// count: x 98.5 hits a box starting at x 100.
bool PdfTextSelection::isOverText(const PdfTextPoint& at)
{
    const QList<QPolygonF>* boxes = lineBoxes(at.pageIndex);
    if (!boxes)
        return false;
    return std::any_of(boxes->begin(), boxes->end(), [&](const QPolygonF& box) {
        return box.boundingRect().adjusted(-2, -2, 2, 2).contains(at.point);
    });
}

void PdfTextSelection::acceptLineBoxes(quint64 documentId, int pageIndex, QList<QPolygonF> boxes)
{
    // Boxes of a replaced document must not enter the cache, where the same page index now means
    // another page.
    if (!m_document || m_document->id() != documentId)
        return;
    m_lineBoxesLoading.remove(pageIndex);
    m_lineBoxes.insert(pageIndex, std::move(boxes));
    emit lineBoxesLoaded(pageIndex);
}

} // namespace veloran
