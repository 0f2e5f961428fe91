/*
 * Holds rendered page images in a list ordered by recency, with a hash index of list iterators for
 * lookup. Uses are stamped from a clock common to all caches, so a shared budget can compare ages
 * between them. Inserting or re-pinning evicts down to this cache's own limit first, then lets the
 * budget, if there is one, enforce the common total.
 */
#include "pdfview/pdf_image_cache.h"

#include "pdfview/pdf_image_cache_budget.h"

#include <QHashFunctions>
#include <QSet>

namespace veloran {

namespace {
// Incremented before use, so the first stamp is 1 and 0 stays free to mean "nothing evictable".
quint64 s_useClock = 0; // GUI thread only; orders uses across every cache
} // namespace

size_t qHash(const PdfImageKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.documentId, key.pageIndex, key.scaleKey, key.tile.x(), key.tile.y(),
        key.tile.width(), key.tile.height());
}

PdfImageCache::PdfImageCache(qint64 limitBytes, std::shared_ptr<PdfImageCacheBudget> sharedBudget)
    : m_limit(limitBytes)
{
    setSharedBudget(std::move(sharedBudget));
}

PdfImageCache::~PdfImageCache()
{
    // The budget keeps raw pointers, so the cache has to leave it before it is gone.
    if (m_budget)
        m_budget->detach(this);
}

void PdfImageCache::setLimit(qint64 limitBytes)
{
    m_limit = limitBytes;
    evictWithin(m_limit);
}

void PdfImageCache::setSharedBudget(std::shared_ptr<PdfImageCacheBudget> budget)
{
    if (budget == m_budget)
        return;
    if (m_budget)
        m_budget->detach(this);
    m_budget = std::move(budget);
    if (m_budget) {
        m_budget->attach(this);
        // Joining adds the images already held here to the shared total, which may push it over.
        m_budget->enforce();
    }
}

qint64 PdfImageCache::bytesOf(const QImage& image)
{
    // Widened before multiplying, so large images do not overflow int; 1000 × 500 pixels count as
    // 2,000,000 bytes whatever the format.
    return qint64(image.width()) * image.height() * 4;
}

const QImage* PdfImageCache::find(const PdfImageKey& key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    List::iterator entry = *it;
    entry->lastUse = ++s_useClock;
    // Splicing moves the node without invalidating iterators, so the index entry stays right.
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return &entry->image;
}

void PdfImageCache::insert(const PdfImageKey& key, QImage image)
{
    // An image under the same key goes first, otherwise its bytes would stay counted and its node
    // would be left without an index entry.
    if (const auto it = m_index.find(key); it != m_index.end())
        erase(*it);
    Entry entry;
    entry.key = key;
    entry.bytes = bytesOf(image);
    entry.image = std::move(image);
    entry.lastUse = ++s_useClock;
    m_used += entry.bytes;
    m_entries.push_front(std::move(entry));
    m_index.insert(key, m_entries.begin());
    evictWithin(m_limit);
    if (m_budget)
        m_budget->enforce();
}

void PdfImageCache::setPinned(const QList<PdfImageKey>& keys)
{
    const QSet<PdfImageKey> pinned(keys.begin(), keys.end());
    for (Entry& entry : m_entries)
        entry.pinned = pinned.contains(entry.key);
    evictWithin(m_limit);
    if (m_budget)
        m_budget->enforce();
}

void PdfImageCache::clear()
{
    m_entries.clear();
    m_index.clear();
    m_used = 0;
}

void PdfImageCache::removeDocument(quint64 documentId)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Taken before the erase, which invalidates `it`.
        auto next = std::next(it);
        if (it->key.documentId == documentId)
            erase(it);
        it = next;
    }
}

void PdfImageCache::erase(List::iterator it)
{
    m_used -= it->bytes;
    // The key lives inside the list node, so the index entry is removed before the node.
    m_index.remove(it->key);
    m_entries.erase(it);
}

quint64 PdfImageCache::oldestEvictableUse() const
{
    // The list is in use order, so the first unpinned entry from the back has the smallest stamp.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->pinned)
            return it->lastUse;
    }
    return 0;
}

bool PdfImageCache::evictOldest()
{
    for (auto it = m_entries.end(); it != m_entries.begin();) {
        --it;
        if (!it->pinned) {
            erase(it);
            return true;
        }
    }
    return false;
}

void PdfImageCache::evictWithin(qint64 limit)
{
    // Ends over the limit when only pinned entries are left.
    while (m_used > limit && evictOldest()) { }
}

} // namespace veloran
