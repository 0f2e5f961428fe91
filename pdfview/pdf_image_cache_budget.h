#pragma once

#include "pdfview/pdfview_export.h"

#include <QtGlobal>
#include <memory>

namespace veloran {

class PdfImageCache;

// A byte budget shared by several image caches (one per viewer), so that together they keep
// at most `limitBytes` of page images. When the total goes over, the least recently used
// image of any member cache that is not pinned (on screen) is dropped. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfImageCacheBudget
{
public:
    explicit PdfImageCacheBudget(qint64 limitBytes);
    ~PdfImageCacheBudget();
    PdfImageCacheBudget(const PdfImageCacheBudget&) = delete;
    PdfImageCacheBudget& operator=(const PdfImageCacheBudget&) = delete;

    qint64 limitBytes() const { return m_limit; }
    qint64 usedBytes() const;

private:
    friend class PdfImageCache;
    void attach(PdfImageCache* cache);
    void detach(PdfImageCache* cache);
    void enforce();

    qint64 m_limit;
    struct Members;
    std::unique_ptr<Members> m_members;
};

} // namespace veloran
