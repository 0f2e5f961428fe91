#include "pdfview/qpdf_outline.h"

#include "pdfview/qpdf_dest.h"
#include "pdfview/qpdf_page_tree.h"

#include <QDebug>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFOutlineObjectHelper.hh>
#include <set>

namespace veloran {

namespace {
// Outlines deeper than this are damaged or looping.
constexpr int kMaxDepth = 64;

struct OutlineReader
{
    QPDFOutlineDocumentHelper& names;
    QpdfPageTree& pages;
    std::set<QPDFObjGen> seen; // an item met twice is a loop

    std::optional<PdfDest> position(QPDFOutlineObjectHelper& item)
    {
        const std::optional<PdfDest> written = readQpdfDest(item.getDest(), names, pages);
        if (!written)
            return std::nullopt;
        std::optional<QPDFObjectHandle> page = pages.page(written->pageNumber - 1);
        if (!page)
            return std::nullopt;
        const double height = qpdfPageGeometry(*page).size().height();
        const std::optional<double> zoom
            = written->command == PdfDestCommand::xyz && written->param(2).value_or(0) > 0
            ? written->param(2)
            : std::nullopt;
        if (written->command == PdfDestCommand::xyz && written->param(0) && written->param(1))
            return PdfDest::xyz(written->pageNumber, written->param(0), written->param(1), zoom);
        return PdfDest::xyz(written->pageNumber, 0, height, zoom);
    }

    QList<PdfOutlineNode> read(std::vector<QPDFOutlineObjectHelper> items, int depth)
    {
        QList<PdfOutlineNode> nodes;
        if (depth >= kMaxDepth)
            return nodes;
        for (QPDFOutlineObjectHelper& item : items) {
            QPDFObjectHandle object = item.getObjectHandle();
            if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
                continue;
            PdfOutlineNode node;
            node.title = QString::fromStdString(item.getTitle());
            try {
                node.dest = position(item);
            } catch (const std::exception& e) {
                qWarning() << "PDF outline entry" << node.title << "unreadable:" << e.what();
            }
            node.children = read(item.getKids(), depth + 1);
            nodes.append(std::move(node));
        }
        return nodes;
    }
};
} // namespace

QList<PdfOutlineNode> readQpdfOutline(const QByteArray& bytes)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", bytes.constData(), size_t(bytes.size()));
        QPDFOutlineDocumentHelper outlines(pdf);
        QpdfPageTree pages(pdf);
        OutlineReader reader {outlines, pages, {}};
        return reader.read(outlines.getTopLevelOutlines(), 0);
    } catch (const std::exception& e) {
        qWarning() << "PDF outline unreadable:" << e.what();
        return {};
    }
}

} // namespace veloran
