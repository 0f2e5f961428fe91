// A PDF file through the reader's own path: open, the first page drawn, its text and links,
// the outline, and one search over every page.

#include "pdfview/pdf_document.h"

#include "fuzz/fuzz_target.h"
#include "pdfview/pdf_text_search.h"
#include "pdfview/pdf_viewer_controller.h"
#include "pdfview/pdf_worker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

using namespace veloran;

namespace {

// A picture of the page at most this many pixels wide or high: enough to draw every object.
constexpr double renderEdge = 160;

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

// Destinations may name any page (following one checks it); their operands are numbers.
void checkDest(const std::optional<PdfDest>& dest)
{
    if (!dest)
        return;
    for (const std::optional<double>& param : dest->params)
        VELORAN_FUZZ_CHECK(!param || std::isfinite(*param));
}

// Follows every entry, as clicks on each would.
int followNodes(const PdfDocumentRef& document, const QList<PdfOutlineNode>& nodes)
{
    int count = 0;
    for (const PdfOutlineNode& node : nodes) {
        checkDest(node.dest);
        if (node.entry)
            checkDest(fuzz::await(document->outlineDest(*node.entry)));
        count += 1 + followNodes(document, node.children);
    }
    return count;
}

// An outline the reader cannot walk fails its load, which the reader shows as no outline.
QCoro::Task<QList<PdfOutlineNode>> outlineOrNone(PdfDocumentRef document)
{
    try {
        co_return co_await document->loadOutline();
    } catch (const std::exception&) {
        co_return QList<PdfOutlineNode>();
    }
}

} // namespace

VELORAN_FUZZ_TARGET(pdf_document)
{
    PdfWorker::initialize();
    const QTemporaryDir folder;
    VELORAN_FUZZ_CHECK(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("document.pdf"));
    {
        QFile file(path);
        const QByteArray bytes = fuzz::bytes(data, size);
        VELORAN_FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    // The open answers by its deadline, stuck engine or not: only a wait beyond it is a hang.
    const PdfOpenResult opened = fuzz::await(
        PdfDocument::open(path), int(PdfDocument::defaultOpenDeadline.count()) + 15000);
    if (!opened.document) {
        VELORAN_FUZZ_CHECK(!opened.error.isEmpty());
        return;
    }
    const PdfDocumentRef document = opened.document;
    const int pageCount = document->pageCount();
    VELORAN_FUZZ_CHECK(pageCount >= 0);
    if (pageCount == 0)
        return;
    const QSizeF pageSize = document->pageSize(0);
    VELORAN_FUZZ_CHECK(std::isfinite(pageSize.width()) && std::isfinite(pageSize.height()));
    fuzz::await(document->loadPageLabels());
    document->pageLabel(0);

    if (!pageSize.isEmpty()) {
        const double scale = renderEdge / std::max(pageSize.width(), pageSize.height());
        PdfRenderRequest request;
        request.document = document;
        request.pageIndex = 0;
        request.fullSize = (pageSize * scale).toSize().expandedTo(QSize(1, 1));
        fuzz::await(PdfWorker::instance().renderImage(request));
    }

    fuzz::await(PdfWorker::instance().run<int>(PdfWorkPriority::text,
        [document] { return int(document->engineDocument()->getAllText(0).text().size()); }));
    for (const PdfLink& link : fuzz::await(document->loadLinks(0))) {
        checkDest(link.dest);
        for (const QRectF& rect : link.rects)
            VELORAN_FUZZ_CHECK(isFinite(rect));
    }
    followNodes(document, fuzz::await(outlineOrNone(document)));

    PdfViewerController controller;
    controller.setDocument(document);
    controller.setViewSize({600, 400});
    fuzz::waitFor([&] { return controller.isReady(); });
    PdfTextSearch search(&controller, 81, PdfTextHelperOptions::none());
    search.startTextSearch(QRegularExpression(QStringLiteral("e"),
        QRegularExpression::CaseInsensitiveOption
            | QRegularExpression::UseUnicodePropertiesOption));
    fuzz::waitFor([&] { return !search.isSearching(); });
    if (!search.matches().isEmpty()) {
        fuzz::await(search.goToMatchOfIndex(0));
    }
}
