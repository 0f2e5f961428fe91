#pragma once

#include "pdfview/pdf_outline_node.h"
#include "pdfview/pdfview_export.h"

#include <QByteArray>
#include <QList>

namespace veloran {

// The outline (bookmarks) of a PDF file's bytes, read with qpdf; an empty list when it has
// none or it cannot be read. Any thread: it uses no engine object.
//
// Destinations keep what the engine's bookmark list reported: a position (left, top and
// zoom of an XYZ destination, the page's top-left corner otherwise), on the page as shown.
VELORAN_PDFVIEW_EXPORT QList<PdfOutlineNode> readQpdfOutline(const QByteArray& bytes);

} // namespace veloran
