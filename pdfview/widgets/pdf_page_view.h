#pragma once

#include "pdfview/pdfview_export.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace veloran {

class PdfDocument;

// One page drawn whole, fitted into the widget and centred (thumbnails). Rendered on the PDF
// worker at thumbnail priority, at most `maxDpi` dots per inch; nothing is requested while
// the widget is hidden. `pageNumber` counts from 1.
class VELORAN_PDFVIEW_EXPORT PdfPageView : public QWidget
{
    Q_OBJECT
public:
    PdfPageView(std::shared_ptr<PdfDocument> document, int pageNumber, QWidget* parent = nullptr);
    ~PdfPageView() override;

    void setMaxDpi(qreal dpi);
    qreal maxDpi() const { return m_maxDpi; }
    // Where the page is drawn inside the widget (logical pixels).
    QRectF pageRect() const;
    // The image shown now (null until rendered).
    const QImage& image() const { return m_image; }

signals:
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void request();
    std::shared_ptr<PdfDocument> m_document;
    int m_pageNumber;
    qreal m_maxDpi = 300;
    QImage m_image;
    QSize m_requestedSize;
    quint64 m_requestId = 0;
};

} // namespace veloran
