#pragma once

#include "pdfview/pdf_text_helper_pool.h"
#include "pdfview/pdfview_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfDocument;

// The text of a document's pages, read once per document and kept for later queries. Pages are
// read by a few helper processes (PdfTextHelperPool, one for every few dozen pages the first run
// has left, started with it and kept until the document goes) and, while they start, for a short
// document or when they cannot run, on the PDF worker in short time slices. What to read, in which
// order, is asked of the owner
// (`wantedPages`) whenever a reader can take a page, so a superseded run simply stops being
// read. A page the engine cannot read is remembered as failed until the next run, and is not
// kept as empty text. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfPageTextSource : public QObject
{
    Q_OBJECT
public:
    // The pages (indexes from 0) still wanted, in the order wanted; empty when none. Asked once
    // and then worked through page by page, until wantedPagesChanged(), a new run or stopped
    // helpers have it asked again.
    using WantedPages = std::function<QList<int>()>;

    PdfPageTextSource(
        PdfTextHelperOptions helpers, WantedPages wantedPages, QObject* parent = nullptr);
    ~PdfPageTextSource() override;

    // Forgets the previous document's texts and helpers.
    void setDocument(std::shared_ptr<PdfDocument> document);
    const std::shared_ptr<PdfDocument>& document() const { return m_document; }

    // The page's text once read, else null.
    const QString* text(int pageIndex) const;
    // The page could not be read in this run.
    bool hasFailed(int pageIndex) const { return m_failedPages.contains(pageIndex); }
    // A new run: pages that failed are tried again, and reads that fail for the old run are
    // not held against the new one.
    void beginRun();
    // The owner's pages or their order changed otherwise than by pages read.
    void wantedPagesChanged() { m_wantedStale = true; }
    // Hands wanted pages to the readers. Until `firstPageIn`, the worker reads the first page
    // alone, so the run's first matches do not wait for a whole job; helpers start meanwhile
    // when the pages left are many enough.
    void read(bool firstPageIn);
    // Kills and reaps the helpers; pages they were reading are read again when wanted.
    void stopHelpers();
    // While `holds` answers true (a view shows the document), helpers start only once a page of
    // the document has been drawn: their start (a process each, its engine loading the whole
    // document, the file read for them) goes after the first screen. The worker reads meanwhile.
    void setHelpersWaitForFirstPage(std::function<bool()> holds);
    // The helper processes reading text for the current document (for diagnostics and tests).
    QList<qint64> helperProcessIds() const;

signals:
    // Some page's text came in, or a page failed or came back unread, or a helper came or went.
    // It may come inside a helper's signal: listeners act on a later turn of the event loop.
    void textsArrived();

private:
    std::optional<int> takePageToRead();
    void startHelpersIfNeeded();
    void startHelpers(int count);
    QCoro::Task<> readOnWorker(std::shared_ptr<PdfDocument> document, QList<int> pages);

    PdfTextHelperOptions m_helperOptions;
    WantedPages m_wantedPages;
    std::shared_ptr<PdfDocument> m_document;
    PdfTextHelperPool* m_helpers = nullptr; // child; of the current document, once needed
    bool m_helpersStarted = false; // or found not worth starting, for the current document
    bool m_workerReading = false; // a page job is with the worker
    std::function<bool()> m_helpersWaitForFirstPage;
    bool m_waitingForFirstPage = false; // helpers start when the document's first page is drawn
    int m_run = 0;
    // The owner's wanted pages as last asked, and how far they have been handed out: every page
    // before m_wantedAt is read, being read or failed.
    QList<int> m_wanted;
    qsizetype m_wantedAt = 0;
    bool m_wantedStale = true;
    QList<int> m_cameBack; // handed out and back unread: wanted again first
    QSet<int> m_reading; // page indexes being read, by the worker or a helper
    QSet<int> m_failedPages; // page indexes unreadable in the current run
    QHash<int, QString> m_pageTexts; // per page index, of the current document
};

} // namespace veloran
