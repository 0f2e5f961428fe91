#pragma once

#include "pdfview/pdfview_export.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <list>
#include <memory>

namespace veloran {

class PdfImageCacheBudget;

// Identifies one rendered image: a tile (or a whole page when `tile` is empty) of a page
// drawn at `scaleKey` (render scale in device pixels per point × 1000, rounded).
struct VELORAN_PDFVIEW_EXPORT PdfImageKey
{
    quint64 documentId = 0;
    int pageIndex = 0;
    int scaleKey = 0;
    QRect tile; // device pixels inside the page drawn at that scale

    friend bool operator==(const PdfImageKey&, const PdfImageKey&) = default;
};
VELORAN_PDFVIEW_EXPORT size_t qHash(const PdfImageKey& key, size_t seed = 0) noexcept;

// Least-recently-used page images within a byte budget (width × height × 4 per image).
// Pinned images (those on screen now) are never evicted; the cache may exceed its limit
// only by what is pinned. Optionally also charged to a budget shared with other caches.
// GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfImageCache
{
public:
    explicit PdfImageCache(
        qint64 limitBytes, std::shared_ptr<PdfImageCacheBudget> sharedBudget = nullptr);
    ~PdfImageCache();
    PdfImageCache(const PdfImageCache&) = delete;
    PdfImageCache& operator=(const PdfImageCache&) = delete;

    void setLimit(qint64 limitBytes);
    void setSharedBudget(std::shared_ptr<PdfImageCacheBudget> budget);
    qint64 limitBytes() const { return m_limit; }
    qint64 usedBytes() const { return m_used; }
    int count() const { return int(m_index.size()); }

    // The image, marked as just used; null when absent.
    const QImage* find(const PdfImageKey& key);
    bool contains(const PdfImageKey& key) const { return m_index.contains(key); }
    void insert(const PdfImageKey& key, QImage image);

    // Replaces the set of images that must survive eviction.
    void setPinned(const QList<PdfImageKey>& keys);
    void clear();
    // Drops every image of one document.
    void removeDocument(quint64 documentId);

    static qint64 bytesOf(const QImage& image);

private:
    friend class PdfImageCacheBudget;
    struct Entry
    {
        PdfImageKey key;
        QImage image;
        qint64 bytes = 0;
        quint64 lastUse = 0;
        bool pinned = false;
    };
    using List = std::list<Entry>; // front = most recently used
    void evictWithin(qint64 limit);
    // Oldest unpinned entry's use stamp, or 0 when there is none.
    quint64 oldestEvictableUse() const;
    bool evictOldest();
    void erase(List::iterator it);

    qint64 m_limit;
    qint64 m_used = 0;
    List m_entries;
    QHash<PdfImageKey, List::iterator> m_index;
    std::shared_ptr<PdfImageCacheBudget> m_budget;
};

} // namespace veloran
