#pragma once

#include "pdfview/pdf_dest.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

// An outline entry as its document names it (its object), for PdfDocument::outlineDest.
struct PdfOutlineEntryRef
{
    int object = 0;
    int generation = 0;

    friend bool operator==(const PdfOutlineEntryRef&, const PdfOutlineEntryRef&) = default;
};

// One entry of a document's outline (bookmarks), with its children in document order.
//
// Where an entry leads is read when it is followed: resolving every destination up front loads
// much of a long manual's objects (seconds and a hundred megabytes on one of 1,300 pages). An
// entry read from a file names itself in `entry`; `dest` is set where the place is known at
// once. An entry with neither leads nowhere.
struct VELORAN_PDFVIEW_EXPORT PdfOutlineNode
{
    QString title;
    std::optional<PdfDest> dest;
    QList<PdfOutlineNode> children;
    std::optional<PdfOutlineEntryRef> entry = std::nullopt;

    friend bool operator==(const PdfOutlineNode& a, const PdfOutlineNode& b)
    {
        return a.title == b.title && a.dest == b.dest && a.children == b.children
            && a.entry == b.entry;
    }
};

} // namespace veloran
