#pragma once

#include "pdfview/pdf_outline_node.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <stdexcept>

namespace veloran {

// An outline whose entries point at each other in a loop or nest deeper than any real one.
class QpdfOutlineDamaged : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class QpdfFile;

// The outline (bookmarks) of a PDF file, read from the file's own entries; an empty list when it
// has none or it cannot be read. Throws QpdfOutlineDamaged for a damaged outline. Any thread: it
// uses no engine object.
//
// Destinations keep what the engine's bookmark list reported: a position (left, top and
// zoom of an XYZ destination, the page's top-left corner otherwise), on the page as shown.
VELORAN_PDFVIEW_EXPORT QList<PdfOutlineNode> readQpdfOutline(QpdfFile& file);

} // namespace veloran
