/*
 * Keeps the combined size of several image caches within one limit by repeatedly evicting the
 * least recently used unpinned image among them. Caches attach and detach themselves, and only
 * their addresses are kept here.
 */
#include "pdfview/pdf_image_cache_budget.h"

#include "pdfview/pdf_image_cache.h"

#include <algorithm>
#include <vector>

namespace veloran {

struct PdfImageCacheBudget::Members
{
    std::vector<PdfImageCache*> caches;
};

PdfImageCacheBudget::PdfImageCacheBudget(qint64 limitBytes)
    : m_limit(limitBytes)
    , m_members(std::make_unique<Members>())
{ }

PdfImageCacheBudget::~PdfImageCacheBudget() = default;

qint64 PdfImageCacheBudget::usedBytes() const
{
    qint64 used = 0;
    for (const PdfImageCache* cache : m_members->caches)
        used += cache->usedBytes();
    return used;
}

void PdfImageCacheBudget::attach(PdfImageCache* cache)
{
    m_members->caches.push_back(cache);
}

void PdfImageCacheBudget::detach(PdfImageCache* cache)
{
    auto& caches = m_members->caches;
    caches.erase(std::remove(caches.begin(), caches.end(), cache), caches.end());
}

void PdfImageCacheBudget::enforce()
{
    // Summed afresh on each pass, since every eviction changes one cache's total.
    while (usedBytes() > m_limit) {
        // Drop the least recently used image among all member caches.
        PdfImageCache* victim = nullptr;
        quint64 oldest = 0;
        for (PdfImageCache* cache : m_members->caches) {
            const quint64 use = cache->oldestEvictableUse();
            // With oldest stamps 7, 0 and 4 the third cache is chosen; 0 means it has nothing to
            // evict.
            if (use != 0 && (!victim || use < oldest)) {
                victim = cache;
                oldest = use;
            }
        }
        // Only pinned images remain, so the total may stay above the limit.
        if (!victim || !victim->evictOldest())
            return;
    }
}

} // namespace veloran
