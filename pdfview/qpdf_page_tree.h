#pragma once

#include "pdfview/pdf_page_geometry.h"
#include "pdfview/pdfview_export.h"
#include "pdfview/qpdf_page_tree_survey.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <map>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <vector>

namespace veloran {

// The pages of a file opened with qpdf, found one at a time through the page tree: a page by
// its index descends the /Count of the nodes above it, and a page object's index climbs its
// /Parent chain. Listing every page would resolve every page object of the file, which for
// a manual of a thousand pages in compressed object streams takes seconds. A tree whose
// counts or parents do not hold falls back to that full list once.
class VELORAN_PDFVIEW_EXPORT QpdfPageTree
{
public:
    explicit QpdfPageTree(QPDF& pdf);

    // The page object of a page index (from 0); none outside the document.
    std::optional<QPDFObjectHandle> page(int index);
    // The index of a page object; none when it is not a page of this document.
    std::optional<int> indexOf(QPDFObjectHandle pageObject);

    // Page objects resolved so far (for tests and diagnostics).
    size_t resolvedPageCount() const { return m_byIndex.size(); }

private:
    std::optional<QPDFObjectHandle> descend(int index);
    std::optional<int> climb(QPDFObjectHandle pageObject);
    void listAll();

    QPDF& m_pdf;
    std::map<int, QPDFObjectHandle> m_byIndex;
    std::map<QPDFObjGen, int> m_indexOf;
    bool m_listed = false;
};

// A page's visible box (its crop box within its media box) and rotation, inherited
// attributes included, as the engine shows the page.
VELORAN_PDFVIEW_EXPORT PdfPageGeometry qpdfPageGeometry(QPDFObjectHandle page);

} // namespace veloran
