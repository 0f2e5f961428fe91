#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace veloran {

class PdfViewerController;
class PdfViewerControllerHolding;

// The page-number badge over a document: "12 / 240", 12 from the right and the bottom edge,
// white 13-pixel text on black at 0.7 with corners of 6 and a padding of 10 × 4. It shows
// nothing while the viewer is not ready or has no current page, follows every viewer change
// and page-settled signal, and takes no pointer input.
class VELORAN_APP_EXPORT PdfPageIndicatorOverlay : public QWidget
{
    Q_OBJECT
public:
    PdfPageIndicatorOverlay(
        PdfViewerController* controller, PdfViewerControllerHolding* pageSettled, QWidget* parent);

    // The text shown, or none while nothing is shown.
    std::optional<QString> text() const;
    // Where the badge stands in this widget; empty while nothing is shown.
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PdfViewerController> m_controller;
};

// The badge, shown only while the reader's page-number overlay setting is on (it follows the
// setting at once).
class VELORAN_APP_EXPORT HandbookPageIndicatorOverlay : public QWidget
{
    Q_OBJECT
public:
    HandbookPageIndicatorOverlay(
        PdfViewerController* controller, PdfViewerControllerHolding* pageSettled, QWidget* parent);

    PdfPageIndicatorOverlay* indicator() const { return m_indicator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    PdfPageIndicatorOverlay* m_indicator;
};

} // namespace veloran
