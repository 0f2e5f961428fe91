/*
 * Gives every page a size at once, measured or estimated, and corrects the estimates in two steps.
 * record() marks a page as measured and queues its size; applyRecorded() later runs on the
 * object's own thread, writes the queued sizes and emits changed() if one differs. In between,
 * isMeasured() is already true while at() still returns the estimate.
 */
#include "pdfview/pdf_page_sizes.h"

#include <QMetaObject>

namespace veloran {

namespace {
constexpr QSizeF standInPageSize(612, 792);
}

PdfPageSizes::PdfPageSizes(const QList<QSizeF>& measured, int pageCount)
    : m_measured(size_t(std::max(pageCount, 0)), 0)
{
    m_sizes.reserve(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        if (i < measured.size()) {
            QSizeF size = measured[i];
            if (!size.isValid() || size.isEmpty())
                size = i > 0 ? m_sizes.last() : standInPageSize;
            m_sizes.append(size);
            m_measured[size_t(i)] = 1;
            ++m_measuredCount;
        } else {
            // Estimates chain forward: with 2 of 5 pages measured, pages 2 to 4 all take page 1's
            // size.
            m_sizes.append(i > 0 ? m_sizes.last() : standInPageSize);
        }
    }
    m_applied = m_measuredCount;
}

QSizeF PdfPageSizes::at(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= m_sizes.size())
        return {};
    return m_sizes[index];
}

bool PdfPageSizes::isMeasured(int index) const
{
    std::lock_guard lock(m_mutex);
    return index >= 0 && size_t(index) < m_measured.size() && m_measured[size_t(index)];
}

int PdfPageSizes::measuredCount() const
{
    std::lock_guard lock(m_mutex);
    return m_measuredCount;
}

void PdfPageSizes::record(int index, QSizeF engineSize)
{
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        // The first record of a page wins, so none is counted twice.
        if (index < 0 || size_t(index) >= m_measured.size() || m_measured[size_t(index)])
            return;
        m_measured[size_t(index)] = 1;
        ++m_measuredCount;
        post = m_recorded.empty();
        m_recorded.emplace_back(index, engineSize);
    }
    // One queued call applies whatever was recorded until it runs.
    if (post)
        QMetaObject::invokeMethod(this, &PdfPageSizes::applyRecorded, Qt::QueuedConnection);
}

void PdfPageSizes::applyRecorded()
{
    bool changedAny = false;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [index, engineSize] : m_recorded) {
            QSizeF size = engineSize;
            if (!size.isValid() || size.isEmpty())
                size = index > 0 ? m_sizes[index - 1] : standInPageSize;
            if (size != m_sizes[index]) {
                m_sizes[index] = size;
                changedAny = true;
            }
        }
        // Sizes equal to their estimate count too, or isComplete() would stay false.
        m_applied += int(m_recorded.size());
        m_recorded.clear();
    }
    // Emitted with the lock released: a directly connected slot calling at() would otherwise lock
    // the non-recursive mutex again.
    if (changedAny)
        emit changed();
}

} // namespace veloran
