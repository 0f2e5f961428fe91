#pragma once

#include "pdfview/pdf_link_source.h"
#include "pdfview/pdfview_export.h"

#include <memory>

namespace veloran {

class QpdfFile;

// Links read straight from the file's link annotations with libqpdf.
//
// Why this route: QtPdf 6.4 keeps its link model private (no headers shipped), and a
// hand-declared copy of that private class breaks with any Qt update and places a
// destination's y with the source page's height. Poppler would be a second full PDF engine.
// qpdf is a maintained, public, stable C++ API that reads the annotation dictionaries
// (/Rect, /QuadPoints, /Dest, /A with GoTo, URI and Launch) and resolves named destinations
// exactly as written, so destinations keep their command and operands.
//
// It reads the document's one parse of the file (QpdfFile), taking turns with its other users.
// Rectangles and destinations are turned into the page as shown (its visible box and rotation,
// see PdfPageGeometry), the space of the engine's text boxes and page sizes.
class VELORAN_PDFVIEW_EXPORT QpdfLinkSource : public PdfLinkSource
{
public:
    explicit QpdfLinkSource(std::shared_ptr<QpdfFile> file);

    QList<PdfLink> linksOfPage(int pageIndex) override;
    std::optional<PdfPageGeometry> pageGeometry(int pageIndex) override;

private:
    std::shared_ptr<QpdfFile> m_file;
};

} // namespace veloran
