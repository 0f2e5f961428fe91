#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <mutex>
#include <vector>

namespace veloran {

// The shown size of every page of one document, in points, learnt as the engine measures
// them. Measuring a page makes the engine check everything the page uses, so a long document
// is measured a little at a time after it opens (and a page as it is first drawn); until
// then a page stands in with an estimate (the size of the last page measured at open).
//
// Sizes change only on the GUI thread (where changed() is emitted); at() may be called from
// any thread, record() only from the PDF worker.
class VELORAN_PDFVIEW_EXPORT PdfPageSizes : public QObject
{
    Q_OBJECT
public:
    // `measured` are the sizes of the first pages; the other `pageCount - measured.size()`
    // pages are estimated.
    PdfPageSizes(const QList<QSizeF>& measured, int pageCount);

    int count() const { return int(m_measured.size()); }
    // GUI thread.
    const QList<QSizeF>& all() const { return m_sizes; }
    // An empty size outside the document; any thread.
    QSizeF at(int index) const;
    bool isMeasured(int index) const;
    int measuredCount() const;
    // Every page's size is the engine's (GUI thread: what all() holds).
    bool isComplete() const { return m_applied == count(); }

    // Worker thread: the engine's size of a page. A page the engine cannot measure (an
    // invalid size) keeps the size of the page before it. The GUI thread learns it queued.
    void record(int index, QSizeF engineSize);

signals:
    // Some pages' sizes changed from their estimates (GUI thread).
    void changed();

private:
    void applyRecorded();

    QList<QSizeF> m_sizes; // written on the GUI thread under m_mutex
    mutable std::mutex m_mutex;
    std::vector<char> m_measured; // under m_mutex
    int m_measuredCount = 0; // under m_mutex
    std::vector<std::pair<int, QSizeF>> m_recorded; // under m_mutex, not yet applied
    int m_applied = 0; // measured sizes in m_sizes (GUI thread)
};

} // namespace veloran
