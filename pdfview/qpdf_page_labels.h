#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

class QpdfFile;

// The page labels ("iv", "A-2", "12") of the pages of a PDF file, as many as `pageCount` when
// given (else as many as its page tree counts), read from the file's page-label tree in one
// pass; an empty text where a page has no label or one beyond the bounds (64 characters,
// numbers up to 10^9), and an empty list when the file has none or cannot be read. Any thread.
//
// The engine answers one label at a time, walking the tree from its start for each: on a
// reference manual of 2,400 pages that is most of a second before the first page can show.
VELORAN_PDFVIEW_EXPORT QList<QString> readQpdfPageLabels(
    QpdfFile& file, std::optional<int> pageCount = std::nullopt);

} // namespace veloran
