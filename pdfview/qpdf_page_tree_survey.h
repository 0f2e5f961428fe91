#pragma once

// Free of qpdf's headers: the document includes it.

#include "pdfview/pdfview_export.h"

#include <optional>
#include <string>

class QString;

namespace veloran {

// What a walk of a file's page tree finds, before the engine reads the file.
struct VELORAN_PDFVIEW_EXPORT QpdfPageTreeSurvey
{
    // The pages the tree holds (what its counts claim is not believed); none when the walk did
    // not finish (qpdf cannot read the file or find its tree, or the tree is larger than the
    // walk goes), which leaves the verdict to the engine.
    std::optional<int> pageCount;
    // Why the tree is refused (too deep, a node reached twice); empty when it is not.
    std::string damage;
};

// The page tree is walked down to its pages, through at most kMaxSurveyedPageTreeKids kids: a
// node deeper than kMaxPageTreeDepth levels, or reached twice, refuses the file. Real trees are
// a handful of levels deep; a deeper one is hostile or looping (the engine walks a tree of a
// few thousand levels for ever). The walk reads every page object it passes, which costs more
// than the engine's whole load on a long document: a larger tree is left to the engine, and
// to the open's deadline.
inline constexpr int kMaxPageTreeDepth = 64;
inline constexpr int kMaxSurveyedPageTreeKids = 2000;
VELORAN_PDFVIEW_EXPORT QpdfPageTreeSurvey surveyQpdfPageTree(const QString& filePath);

} // namespace veloran
