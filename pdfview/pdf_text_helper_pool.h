#pragma once

#include "pdfview/pdfview_export.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veloran {

class PdfDocument;

// Where the page-text helpers come from and how many run per document.
struct VELORAN_PDFVIEW_EXPORT PdfTextHelperOptions
{
    QString program; // empty: no helpers, all text is read in the application
    QStringList arguments;
    int count = 0;
    // A helper that owes an answer and says nothing for this long is killed.
    std::chrono::milliseconds silenceLimit {15000};
    // Helpers times the document's size stays within this many bytes (each helper's engine
    // parses the document, and each holds a copy when it cannot be shared), so fewer helpers
    // start for a large document and none for one larger than this (its pages are then read
    // in the application).
    qint64 documentCopiesLimitBytes = qint64(256) << 20;
    // What the helpers together may hold of their own (their private resident memory: each
    // engine's parsed document, its fonts and pages), measured while they read, not guessed
    // from the file's size: a font-heavy manual of a few MB costs each engine over a hundred.
    // The first helper always runs; another starts only when the helpers' measured cost, one
    // more of the costliest included, stays within it, and helpers that grow beyond it are
    // retired, newest first, once they have answered what they owe; the last one left is
    // replaced by a fresh one instead (a helper grows with the fonts of every page it read).
    qint64 memoryBudgetBytes = qint64(160) << 20;
    // A helper starts for every this many pages a run has left to read: a helper takes tens of
    // milliseconds to start and open the document, in which the application reads a short
    // document's pages itself.
    int pagesPerHelper = 48;
    // The PDF worker reads the run's first pages while the helpers start. Without it every
    // page waits for the helpers, and is read in the application only when they fail.
    bool workerReadsFirst = true;

    // The helpers worth starting for a run that has `pagesToRead` pages left to read in a
    // document of `documentBytes`: by pages, at most `count`, within the memory limit.
    int helpersFor(int pagesToRead, qint64 documentBytes) const;

    // veloran-pdf-text beside the running executable; one fewer than the cores, 1 to 4.
    static PdfTextHelperOptions standard();
    // No helpers.
    static PdfTextHelperOptions none() { return {}; }
};

// A few helper processes that read page text of one document, each with an engine of its own
// (the engine serialises every call within a process, so threads in one process cannot read
// in parallel). They start one after the other, each once the one before has the document open
// and its memory is measured, as many as the memory budget allows (at least one). The helpers get
// the document's bytes — never a path, so the text is always that of the document shown: the
// document's own sealed memory file, which the application and every helper map read-only (they
// start once it has been read), or, where there is none, a copy each over its pipe. Then pages,
// several outstanding at a time. Pages are pulled from the owner (`nextPage`) whenever a helper can
// take one, so the owner decides the order and a superseded run simply stops handing out its pages.
//
// A helper that fails to start, exits, breaks the protocol or stays silent is killed and
// reaped; the pages it owed come back through pagesReturned() and the owner reads them
// elsewhere. The first failure of a pool is logged once. Destroying the pool kills and reaps
// every helper. GUI thread only.
class VELORAN_PDFVIEW_EXPORT PdfTextHelperPool : public QObject
{
    Q_OBJECT
public:
    // The next page (index from 0) a helper should read, or none when nothing is wanted now.
    using NextPage = std::function<std::optional<int>()>;

    // Starts up to `options.count` helpers (fewer for a large document or a costly one), one
    // after the other.
    PdfTextHelperPool(std::shared_ptr<PdfDocument> document, PdfTextHelperOptions options,
        NextPage nextPage, QObject* parent = nullptr);
    ~PdfTextHelperPool() override;

    // Hands pages to every helper that can take more.
    void wake();
    // Some helper has the document open and takes pages.
    bool hasReadyHelper() const;
    // Some helper is starting or ready.
    bool isUsable() const;
    // The helpers' process ids (those started and not yet reaped).
    QList<qint64> processIds() const;
    // The most helpers that ran at once.
    int mostAtOnce() const { return m_mostAtOnce; }
    // Private resident bytes of a running process (RssAnon in /proc/<pid>/status); 0 when
    // unknown.
    static qint64 privateResidentBytes(qint64 pid);

signals:
    void pageTextRead(int pageIndex, const QString& text);
    // The helper's engine could not read this page.
    void pageFailed(int pageIndex);
    // A helper was lost while it owed these pages.
    void pagesReturned(const QList<int>& pageIndexes);
    // A helper became ready or was lost.
    void helpersChanged();

private:
    struct Helper;
    void startHelpers();
    void startHelper(Helper& helper);
    void onReadable(Helper& helper);
    void fail(Helper& helper, const QString& reason);
    void give(Helper& helper);
    // Measures the helpers that read; starts the next one or retires the newest by the budget.
    void weigh();
    void startNext();
    // Stops a helper that was retired, and starts a fresh one where it is to be replaced.
    void stopAndReplace(Helper& helper);
    static void stop(Helper& helper);

    std::shared_ptr<PdfDocument> m_document;
    PdfTextHelperOptions m_options;
    NextPage m_nextPage;
    std::vector<std::unique_ptr<Helper>> m_helpers;
    int m_sharedDocument = -1; // the document's sealed memory file (the document's own), if any
    qint64 m_sharedDocumentSize = 0;
    bool m_failureLogged = false;
    qint64 m_costliest = 0; // the largest private memory a helper was measured at
    QElapsedTimer m_clock;
    qint64 m_lastWeighed = 0; // ms on m_clock
    int m_mostAtOnce = 0;
};

} // namespace veloran
