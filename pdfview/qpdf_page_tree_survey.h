#pragma once

// Free of qpdf's headers: the document includes it.

#include "pdfview/pdfview_export.h"

#include <chrono>
#include <optional>
#include <string>

namespace veloran {

class QpdfFile;

// What a walk of a file's page tree finds, before the engine reads the file.
struct VELORAN_PDFVIEW_EXPORT QpdfPageTreeSurvey
{
    // The pages the tree holds (what its counts claim is not believed); none when the walk
    // stopped at its budget, which leaves the rest of the tree to the engine.
    std::optional<int> pageCount;
    // Why the file is refused (no page tree qpdf can read, a tree too deep, a node reached
    // twice); empty when it is not.
    std::string damage;
};

// The page tree is walked down to its pages: a file without a tree qpdf can read (its root is
// no node: qpdf's recovery lost it, as in a damaged object stream), or with a node deeper than
// maxPageTreeDepth levels or reached twice, is refused. Real trees are a handful of levels
// deep; a deeper one is hostile or looping, and the engine's load never ends on such files (a
// tree a thousand levels deep above its first page, or one in an object stream whose header it
// misreads, even a few levels deep). The walk reads every page object it passes: on a long
// manual whose pages lie in compressed object streams that is 0.1-0.4 ms a page, ten times the
// engine's whole load for the whole tree. So once it has found the first page (the path the
// engine's load follows is always walked) and spent surveyBudget of its thread's time, it stops
// and leaves the rest to the engine (which follows a deep branch further on to its end) and to
// the open's deadline; a tree that claims at most minSurveyedPageTreeKids pages passes that many
// kids first, so small trees are walked whole.
inline constexpr int maxPageTreeDepth = 64;
inline constexpr int minSurveyedPageTreeKids = 64;
inline constexpr std::chrono::milliseconds surveyBudget {5};
VELORAN_PDFVIEW_EXPORT QpdfPageTreeSurvey surveyQpdfPageTree(QpdfFile& file);

} // namespace veloran
