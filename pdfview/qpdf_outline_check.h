#pragma once

#include "pdfview/pdfview_export.h"

#include <QByteArray>

namespace veloran {

// Whether a PDF file's outline can be walked as a reader walks it (an entry's children through
// /First, then each next one through /Next) without meeting any entry twice. The engine's
// bookmark model follows those links without looking back, so an outline whose entries lead
// back to each other would make it recurse until the stack runs out. A file that qpdf cannot
// read counts as unwalkable. Reads with qpdf; any thread.
VELORAN_PDFVIEW_EXPORT bool isWalkablePdfOutline(const QByteArray& pdfBytes);

} // namespace veloran
