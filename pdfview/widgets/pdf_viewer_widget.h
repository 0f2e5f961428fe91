#pragma once

#include "pdfview/pdf_link.h"
#include "pdfview/pdfview_export.h"
#include "pdfview/widgets/pdf_match_painter.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QPainter;
QT_END_NAMESPACE

namespace veloran {

class PdfTextSearching;
class PdfTextSelection;
struct PdfTextPoint;
class PdfTileRenderer;
class PdfViewerController;

// Shows the document of a PdfViewerController and turns input into controller operations:
// wheel and arrow scrolling, panning by dragging, Ctrl+wheel zoom at the pointer, link clicks
// and the parameters' key handler. What to draw comes from planPdfTiles and the images from a
// PdfTileRenderer (tiles on the PDF worker, only where visible, at zoom × device pixel ratio,
// byte-budgeted); this class only paints them, with the matches of an attached text search and
// the link tint. While rendering is disabled nothing is painted or requested. The controller
// is not owned and may outlive the widget (one controller serves every viewer of a document
// over the run).
class VELORAN_PDFVIEW_EXPORT PdfViewerWidget : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PdfViewerWidget(PdfViewerController* controller, QWidget* parent = nullptr);
    ~PdfViewerWidget() override;

    PdfViewerController* controller() const;

    // Tiles waiting for the worker (for tests and diagnostics).
    int pendingTileCount() const;
    // Bytes of page images this viewer keeps now.
    qint64 imageCacheBytes() const;

    // The text selected in this view: dragging from a text line selects (elsewhere it pans),
    // Ctrl+A selects every page's text and Ctrl+C copies the selection to the clipboard.
    PdfTextSelection* textSelection() const { return m_selection; }

    // Paints the matches of `search` (not owned; null for none) over the pages, asking for the
    // boxes of each page it shows, and repaints when they or the matches change.
    void setTextSearch(PdfTextSearching* search);
    void setMatchColors(QColor match, QColor currentMatch);

signals:
    // Every tile that was missing when the view was last painted has arrived (or its page
    // failed).
    void renderingSettled();
    // The engine could not draw a page (from 1); the page stays blank and is not asked for
    // again. `message` is for the user.
    void pageRenderFailed(int pageNumber, const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Copy and Select All.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Puts the selected text on the clipboard, once a selection being resolved is ready.
    void copySelection();
    void syncScrollBars();
    // Hands the controller the viewport's size, screen position and visibility.
    void syncView();
    // Watches this widget and its ancestors for moves, which move the viewport on screen.
    void followAncestors();
    void paintPageOverlays(QPainter& painter, const QRectF& pageRect, int pageIndex);
    // Asks for what a shown page's overlays and clicks need (text lines, links, match bounds).
    void requestPageData(int pageIndex);
    void repaintIfShownMatchesChanged();
    // The page point under a viewport point, the nearest page when between pages.
    std::optional<PdfTextPoint> textPointAt(QPointF widgetPoint) const;

    QPointer<PdfViewerController> m_controller;
    quint64 m_view = 0; // this view's token at the controller
    QList<QPointer<QWidget>> m_ancestors;
    std::unique_ptr<PdfTileRenderer> m_renderer;
    QPointer<PdfTextSearching> m_search;
    // The matches the last paint drew, by page index (every page it drew, with or without).
    QHash<int, QList<PdfPageMatch>> m_paintedMatches;
    PdfMatchColors m_matchColors;
    QSet<int> m_linksLoading;
    bool m_syncing = false;
    // Pointer state.
    bool m_pressed = false;
    bool m_dragged = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    std::optional<PdfLink> m_pressedLink;
    PdfTextSelection* m_selection;
    bool m_selecting = false; // the press landed on text: a drag selects instead of panning
    bool m_copyWhenResolved = false;
    QColor m_selectionColor = QColor(51, 132, 255, 90);
};

} // namespace veloran
