#include "pdfview/qpdf_link_source.h"

#include "pdfview/pdf_page_geometry.h"

#include <QDebug>
#include <QFile>
#include <QUrl>

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <limits>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace veloran {

struct QpdfLinkSource::Parsed
{
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
    std::map<QPDFObjGen, int> pageIndexOf;
    std::unique_ptr<QPDFOutlineDocumentHelper> outlines;
};

namespace {

std::optional<double> numberOrNone(QPDFObjectHandle item)
{
    if (item.isNumber())
        return item.getNumericValue();
    return std::nullopt;
}

QRectF rectangleOf(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
        QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

// The page's visible box (its crop box within its media box) and rotation, inherited
// attributes included, as the engine shows the page.
PdfPageGeometry geometryOf(QPDFPageObjectHelper& page)
{
    PdfPageGeometry geometry;
    const QRectF media = rectangleOf(page.getMediaBox());
    QRectF box = rectangleOf(page.getCropBox());
    if (box.isEmpty())
        box = media;
    else if (!media.isEmpty() && media.intersects(box))
        box = box.intersected(media);
    geometry.box = box.isEmpty() ? QRectF(0, 0, 612, 792) : box;
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger())
        geometry.rotation = normalizedPdfRotation(rotate.getIntValue());
    return geometry;
}

} // namespace

QpdfLinkSource::QpdfLinkSource(const QString& filePath)
{
    m_file = std::fopen(QFile::encodeName(filePath).constData(), "rb");
    if (!m_file)
        m_failed = true;
}

QpdfLinkSource::~QpdfLinkSource()
{
    m_parsed.reset();
    if (m_file)
        std::fclose(m_file);
}

bool QpdfLinkSource::ensureParsed()
{
    if (m_parsed)
        return true;
    if (m_failed)
        return false;
    try {
        auto parsed = std::make_unique<Parsed>();
        parsed->pdf.setSuppressWarnings(true);
        parsed->pdf.processFile("document", m_file, false);
        parsed->pages = QPDFPageDocumentHelper(parsed->pdf).getAllPages();
        for (size_t i = 0; i < parsed->pages.size(); ++i)
            parsed->pageIndexOf[parsed->pages[i].getObjectHandle().getObjGen()] = int(i);
        parsed->outlines = std::make_unique<QPDFOutlineDocumentHelper>(parsed->pdf);
        m_parsed = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        qWarning() << "PDF links unavailable:" << e.what();
        m_failed = true;
        return false;
    }
}

std::optional<PdfPageGeometry> QpdfLinkSource::pageGeometry(int pageIndex)
{
    if (!ensureParsed() || pageIndex < 0 || size_t(pageIndex) >= m_parsed->pages.size())
        return std::nullopt;
    return geometryOf(m_parsed->pages[size_t(pageIndex)]);
}

QList<PdfLink> QpdfLinkSource::linksOfPage(int pageIndex)
{
    if (!ensureParsed() || pageIndex < 0 || size_t(pageIndex) >= m_parsed->pages.size())
        return {};
    const PdfPageGeometry geometry = geometryOf(m_parsed->pages[size_t(pageIndex)]);
    const auto toPageSpace = [&geometry](double x1, double y1, double x2, double y2) {
        return geometry.toPageSpace(QPointF(x1, y1), QPointF(x2, y2));
    };

    // An explicit destination array, a name or string naming one, or a dictionary with /D.
    const auto readDest = [this](QPDFObjectHandle dest) -> std::optional<PdfDest> {
        for (int depth = 0; depth < 4; ++depth) {
            if (dest.isName() || dest.isString())
                dest = m_parsed->outlines->resolveNamedDest(dest);
            else if (dest.isDictionary() && dest.hasKey("/D"))
                dest = dest.getKey("/D");
            else
                break;
        }
        if (!dest.isArray() || dest.getArrayNItems() < 2)
            return std::nullopt;
        QPDFObjectHandle target = dest.getArrayItem(0);
        int pageNumber = 0;
        if (target.isIndirect() || target.isDictionary()) {
            const auto it = m_parsed->pageIndexOf.find(target.getObjGen());
            if (it == m_parsed->pageIndexOf.end())
                return std::nullopt;
            pageNumber = it->second + 1;
        } else if (target.isInteger()) {
            // A remote-style page index; one beyond any page number leads nowhere.
            const long long index = target.getIntValue();
            if (index < std::numeric_limits<int>::min() || index >= std::numeric_limits<int>::max())
                return std::nullopt;
            pageNumber = int(index) + 1;
        } else {
            return std::nullopt;
        }
        QPDFObjectHandle command = dest.getArrayItem(1);
        PdfDest result;
        result.pageNumber = pageNumber;
        result.command = command.isName()
            ? pdfDestCommandFromName(QString::fromStdString(command.getName()).mid(1))
            : PdfDestCommand::unknown;
        for (int i = 2; i < dest.getArrayNItems(); ++i)
            result.params.append(numberOrNone(dest.getArrayItem(i)));
        if (size_t(pageNumber - 1) < m_parsed->pages.size())
            return geometryOf(m_parsed->pages[size_t(pageNumber - 1)]).toShownDest(result);
        return result;
    };

    QList<PdfLink> links;
    try {
        for (QPDFAnnotationObjectHelper& annot :
            m_parsed->pages[size_t(pageIndex)].getAnnotations("/Link")) {
            QPDFObjectHandle dict = annot.getObjectHandle();
            PdfLink link;
            QPDFObjectHandle quads = dict.getKey("/QuadPoints");
            if (quads.isArray() && quads.getArrayNItems() >= 8) {
                for (int q = 0; q + 7 < quads.getArrayNItems(); q += 8) {
                    double xs[4], ys[4];
                    for (int k = 0; k < 4; ++k) {
                        xs[k] = quads.getArrayItem(q + 2 * k).getNumericValue();
                        ys[k] = quads.getArrayItem(q + 2 * k + 1).getNumericValue();
                    }
                    link.rects.append(
                        toPageSpace(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)));
                }
            }
            if (link.rects.isEmpty()) {
                const auto r = annot.getRect();
                link.rects.append(toPageSpace(r.llx, r.lly, r.urx, r.ury));
            }
            if (dict.hasKey("/Dest")) {
                link.dest = readDest(dict.getKey("/Dest"));
            } else if (QPDFObjectHandle action = dict.getKey("/A"); action.isDictionary()) {
                QPDFObjectHandle kind = action.getKey("/S");
                const std::string s = kind.isName() ? kind.getName() : std::string();
                if (s == "/GoTo") {
                    link.dest = readDest(action.getKey("/D"));
                } else if (s == "/URI") {
                    QPDFObjectHandle uri = action.getKey("/URI");
                    if (uri.isString())
                        link.url = QUrl(QString::fromStdString(uri.getUTF8Value()).trimmed());
                } else if (s == "/Launch") {
                    QPDFObjectHandle file = action.getKey("/F");
                    if (file.isDictionary())
                        file = file.hasKey("/UF") ? file.getKey("/UF") : file.getKey("/F");
                    if (file.isString())
                        link.url = QUrl::fromLocalFile(QString::fromStdString(file.getUTF8Value()));
                }
            }
            links.append(std::move(link));
        }
    } catch (const std::exception& e) {
        qWarning() << "PDF links of page" << pageIndex + 1 << "unreadable:" << e.what();
    }
    return links;
}

} // namespace veloran
