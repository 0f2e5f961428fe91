#pragma once

#include "app/app_export.h"

#include <QRectF>
#include <functional>

class QObject;
class QPainter;

namespace veloran {

// One document's text searcher as the document holder and the PDF page see it: the holder
// only ever ends it when another one takes its place; the page pauses it while hidden and
// has it paint its matches on every page drawn.
class VELORAN_APP_EXPORT PdfTextSearcherHandle
{
public:
    virtual ~PdfTextSearcherHandle() = default;

    // Paused (false) stops searching and keeps the matches; active again resumes.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // Paints the matches of page `pageIndex` (from 0); `pageRect` is where the page stands in
    // the painter's coordinates.
    virtual void paintMatches(QPainter& painter, const QRectF& pageRect, int pageIndex) const = 0;
    // Calls `listener` whenever what paintMatches draws may have changed (matches, their
    // boxes, the current match), until `context` is destroyed. A handle whose matches never
    // change never calls it.
    virtual void onMatchesChanged(QObject* context, std::function<void()> listener) const
    {
        (void)context;
        (void)listener;
    }
    // Stops searching for good and lets go of the viewer; the handle does nothing afterwards.
    virtual void dispose() = 0;
};

} // namespace veloran
