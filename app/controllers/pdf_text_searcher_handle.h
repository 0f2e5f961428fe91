#pragma once

#include "app/app_export.h"

namespace veloran {

// One document's text searcher as the document holder sees it: the holder only ever ends it
// when another one takes its place.
class VELORAN_APP_EXPORT PdfTextSearcherHandle
{
public:
    virtual ~PdfTextSearcherHandle() = default;

    // Stops searching for good and lets go of the viewer; the handle does nothing afterwards.
    virtual void dispose() = 0;
};

} // namespace veloran
