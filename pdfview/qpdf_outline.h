#pragma once

#include "pdfview/pdf_outline_node.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <optional>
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
// uses no engine object. Entries written as objects of their own are named, not resolved (see
// PdfOutlineNode); one written in place has its destination read at once.
VELORAN_PDFVIEW_EXPORT QList<PdfOutlineNode> readQpdfOutline(QpdfFile& file);

// Where the named entry of the file's outline leads: what the engine's bookmark list reported,
// a position (left, top and zoom of an XYZ destination, the page's top-left corner otherwise)
// on the page as shown. None when it leads to no page, or `entry` is no outline entry of
// this file.
VELORAN_PDFVIEW_EXPORT std::optional<PdfDest> readQpdfOutlineDest(
    QpdfFile& file, PdfOutlineEntryRef entry);

} // namespace veloran
