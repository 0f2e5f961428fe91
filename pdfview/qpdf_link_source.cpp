/*
 * Builds a page's links from its /Link annotations. Each call holds the file's lock from start to
 * end, finds the page object through the page tree and uses the page's geometry to move rectangles
 * into the space of the page as shown. A link gets its rectangles first, then a destination or a
 * URL, whichever its entries give. Exceptions from qpdf while finding the page or reading its
 * annotations are logged rather than passed on.
 */
#include "pdfview/qpdf_link_source.h"

#include "pdfview/pdf_page_geometry.h"
#include "pdfview/qpdf_dest.h"
#include "pdfview/qpdf_file.h"
#include "pdfview/qpdf_named_dests.h"
#include "pdfview/qpdf_page_tree.h"

#include <QDebug>
#include <QUrl>

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace veloran {

QpdfLinkSource::QpdfLinkSource(std::shared_ptr<QpdfFile> file)
    : m_file(std::move(file))
{ }

// Takes the file's lock itself. The mutex is not recursive, so calling this from code that already
// holds the lock, such as linksOfPage(), would deadlock.
std::optional<PdfPageGeometry> QpdfLinkSource::pageGeometry(int pageIndex)
{
    const QpdfFile::Locked parsed = m_file->lock();
    try {
        if (const std::optional<QPDFObjectHandle> page = parsed.pages.page(pageIndex))
            return qpdfPageGeometry(*page);
    } catch (const std::exception& e) {
        qWarning() << "PDF page" << pageIndex + 1 << "unreadable:" << e.what();
    }
    return std::nullopt;
}

QList<PdfLink> QpdfLinkSource::linksOfPage(int pageIndex)
{
    const QpdfFile::Locked parsed = m_file->lock();
    std::optional<QPDFObjectHandle> pageObject;
    try {
        pageObject = parsed.pages.page(pageIndex);
    } catch (const std::exception& e) {
        qWarning() << "PDF page" << pageIndex + 1 << "unreadable:" << e.what();
    }
    if (!pageObject)
        return {};
    const PdfPageGeometry geometry = qpdfPageGeometry(*pageObject);
    const auto toPageSpace = [&geometry](double x1, double y1, double x2, double y2) {
        return geometry.toPageSpace(QPointF(x1, y1), QPointF(x2, y2));
    };

    // An explicit destination array, a name or string naming one, or a dictionary with /D.
    const auto readDest = [&parsed](QPDFObjectHandle dest) {
        return readQpdfDest(dest, parsed.names, parsed.pages);
    };

    QList<PdfLink> links;
    try {
        for (QPDFAnnotationObjectHelper& annot :
            QPDFPageObjectHelper(*pageObject).getAnnotations("/Link")) {
            QPDFObjectHandle dict = annot.getObjectHandle();
            PdfLink link;
            QPDFObjectHandle quads = dict.getKey("/QuadPoints");
            // Each quadrilateral is eight numbers, four x and y pairs, and a link broken over
            // several lines has one for each piece. With 16 numbers the loop runs at 0 and 8; with
            // 20 the last four are left out, because q + 7 must still be inside the array.
            if (quads.isArray() && quads.getArrayNItems() >= 8) {
                for (int q = 0; q + 7 < quads.getArrayNItems(); q += 8) {
                    double xs[4], ys[4];
                    for (int k = 0; k < 4; ++k) {
                        xs[k] = quads.getArrayItem(q + 2 * k).getNumericValue();
                        ys[k] = quads.getArrayItem(q + 2 * k + 1).getNumericValue();
                    }
                    // The smallest and largest coordinates give the bounding box whatever order
                    // the corners are written in. Corners (10, 20), (50, 20), (10, 32) and (50,
                    // 32) give the box from (10, 20) to (50, 32).
                    link.rects.append(
                        toPageSpace(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)));
                }
            }
            // Without one complete quadrilateral the annotation's /Rect serves as the single area,
            // so a link has at least one rectangle.
            if (link.rects.isEmpty()) {
                const auto r = annot.getRect();
                link.rects.append(toPageSpace(r.llx, r.lly, r.urx, r.ury));
            }
            // A /Dest takes precedence: the action is looked at only when there is none. A link
            // whose action is of another kind is still listed, with neither destination nor URL.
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
                    // A file specification is either a plain string or a dictionary; in a
                    // dictionary the Unicode name /UF is preferred to /F.
                    if (file.isDictionary())
                        file = file.hasKey("/UF") ? file.getKey("/UF") : file.getKey("/F");
                    if (file.isString())
                        link.url = QUrl::fromLocalFile(QString::fromStdString(file.getUTF8Value()));
                }
            }
            links.append(std::move(link));
        }
    } catch (const std::exception& e) {
        // Links appended before the exception are still returned; the one being read and those
        // after it are lost.
        qWarning() << "PDF links of page" << pageIndex + 1 << "unreadable:" << e.what();
    }
    return links;
}

} // namespace veloran
