#pragma once

#include "pdfview/pdf_document.h"
#include "pdfview/pdfview_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPolygonF>
#include <QSet>
#include <QString>
#include <optional>

namespace veloran {

// A point on a page: index from 0, position in page space (points, top-left origin, y down).
struct VELORAN_PDFVIEW_EXPORT PdfTextPoint
{
    int pageIndex = 0;
    QPointF point;

    friend bool operator==(const PdfTextPoint&, const PdfTextPoint&) = default;
};

// The selected text of one page and where it stands (page space).
struct VELORAN_PDFVIEW_EXPORT PdfSelectedText
{
    int pageIndex = 0;
    QList<QPolygonF> bounds;
    QString text;
};

// The text a view has selected in its document, without the view. The engine resolves a
// selection on the PDF worker; while one is being resolved, further requests collapse into the
// newest, and a result for a superseded request or another document is dropped. It also keeps,
// per page, the boxes of the page's text lines, so that a view can tell at once whether a press
// lands on text (select) or beside it (pan). GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfTextSelection : public QObject
{
    Q_OBJECT
public:
    explicit PdfTextSelection(QObject* parent = nullptr);
    ~PdfTextSelection() override;

    // Another document forgets the selection and the line boxes.
    void setDocument(PdfDocumentRef document);

    // The text between two points, in reading order whichever way the pointer went.
    void select(PdfTextPoint anchor, PdfTextPoint focus);
    // Every page's text.
    void selectAll();
    void clear();

    bool isEmpty() const { return m_pages.isEmpty(); }
    // Pages in order; pages without selected text are left out.
    const QList<PdfSelectedText>& pages() const { return m_pages; }
    // The selected text, pages joined by a line break.
    QString text() const;
    // A request is being resolved or waits.
    bool isResolving() const { return m_running || m_waiting.has_value(); }

    // The page's text-line boxes, loaded on the worker when first asked for; null until then.
    const QList<QPolygonF>* lineBoxes(int pageIndex);
    // Whether the point lies on one of the page's text lines (false while they load).
    bool isOverText(const PdfTextPoint& at);

signals:
    // The selection changed (also when it was cleared).
    void changed();
    // The text-line boxes of a page arrived.
    void lineBoxesLoaded(int pageIndex);

private:
    struct Request
    {
        std::optional<PdfTextPoint> from; // none: select all
        std::optional<PdfTextPoint> to;
    };
    void start(Request request);
    void runNext();
    void accept(quint64 generation, QList<PdfSelectedText> pages);
    void acceptLineBoxes(quint64 documentId, int pageIndex, QList<QPolygonF> boxes);
    friend struct PdfTextSelectionJobs;

    PdfDocumentRef m_document;
    QList<PdfSelectedText> m_pages;
    quint64 m_generation = 0; // rises with every request and clear
    bool m_running = false;
    std::optional<Request> m_waiting;
    QHash<int, QList<QPolygonF>> m_lineBoxes;
    QSet<int> m_lineBoxesLoading;
};

} // namespace veloran
