#pragma once

#include "pdfview/pdfview_export.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>

namespace veloran {

class PdfViewerController;

// Shows the document of a PdfViewerController and turns input into controller operations:
// wheel and arrow scrolling, panning by dragging, Ctrl+wheel zoom at the pointer, link clicks
// and the parameters' key handler. Pages are rendered in tiles on the PDF worker, only where
// visible and at zoom × device pixel ratio, kept in a byte-budgeted cache; while rendering
// is disabled nothing is painted or requested. The controller is not owned and may outlive
// the widget (one controller serves every viewer of a document over the run).
class VELORAN_PDFVIEW_EXPORT PdfViewerWidget : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PdfViewerWidget(PdfViewerController* controller, QWidget* parent = nullptr);
    ~PdfViewerWidget() override;

    PdfViewerController* controller() const { return m_controller; }

    // Tiles waiting for the worker (for tests and diagnostics).
    int pendingTileCount() const;
    // Bytes of page images this viewer keeps now.
    qint64 imageCacheBytes() const;

Q_SIGNALS:
    // Every tile that was missing when the view was last painted has arrived.
    void renderingSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Private;
    void syncScrollBars();
    void syncViewSize();
    QPointer<PdfViewerController> m_controller;
    std::unique_ptr<Private> d;
};

} // namespace veloran
