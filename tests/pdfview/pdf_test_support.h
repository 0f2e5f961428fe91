#pragma once

// Helpers shared by the PDF view tests: the committed fixture, generated documents and
// waiting for worker results.

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_viewer_widget.h"
#include "pdfview/pdf_worker.h"
#include "support/await.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <exception>

namespace veloran::test {

inline QString fixturePdfPath()
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");
}

inline PdfDocumentRef openPdf(const QString& path)
{
    PdfOpenResult result = awaitTask(PdfDocument::open(path));
    EXPECT_TRUE(result.document) << result.error.toStdString();
    return result.document;
}

// Writes bytes to a file in `dir` and returns its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// Renders a whole page at one device pixel per point through the worker, as a viewer does.
inline QImage renderWholePage(const PdfDocumentRef& document, int pageIndex)
{
    PdfRenderRequest request;
    request.document = document;
    request.pageIndex = pageIndex;
    request.fullSize = document->pageSize(pageIndex).toSize();
    return awaitTask(PdfWorker::instance().renderImage(request));
}

// Completes once every job given to the PDF worker before it has run and delivered its
// result: a job of the lowest priority is taken last and answered after the others.
inline void drainPdfWorker()
{
    awaitTask(PdfWorker::instance().run<int>(PdfWorkPriority::thumbnail, [] { return 0; }));
}

// Repaints until every tile the view needs has arrived, then grabs the viewport.
inline QImage settledGrab(PdfViewerWidget& widget)
{
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            widget.viewport()->repaint();
            return widget.pendingTileCount() == 0;
        },
        10000));
    return widget.viewport()->grab().toImage();
}

inline QColor pixelAt(const QImage& image, QPointF logical)
{
    const qreal dpr = image.devicePixelRatio();
    return QColor(image.pixel((logical * dpr).toPoint()));
}

// The message of the exception a task ends with, or empty when it completes.
template<class T> QCoro::Task<QString> errorOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace veloran::test
