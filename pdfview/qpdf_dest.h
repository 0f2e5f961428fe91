#pragma once

#include "pdfview/pdf_dest.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>

namespace veloran {

class QpdfNamedDests;
class QpdfPageTree;

// A destination as a file writes it (an explicit array, a name or string naming one, or a
// dictionary with /D), on the page as shown (see PdfPageGeometry); none when it leads to no
// page of the document.
std::optional<PdfDest> readQpdfDest(
    QPDFObjectHandle dest, QpdfNamedDests& names, QpdfPageTree& pages);

} // namespace veloran
