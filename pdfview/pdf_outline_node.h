#pragma once

#include "pdfview/pdf_dest.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

// One entry of a document's outline (bookmarks), with its children in document order.
// An entry that leads nowhere has no destination.
struct VELORAN_PDFVIEW_EXPORT PdfOutlineNode
{
    QString title;
    std::optional<PdfDest> dest;
    QList<PdfOutlineNode> children;

    friend bool operator==(const PdfOutlineNode& a, const PdfOutlineNode& b)
    {
        return a.title == b.title && a.dest == b.dest && a.children == b.children;
    }
};

} // namespace veloran
