#pragma once

#include "pdfview/pdf_link.h"
#include "pdfview/pdf_outline_node.h"
#include "pdfview/pdf_page_geometry.h"
#include "pdfview/pdf_page_sizes.h"
#include "pdfview/pdfview_export.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

QT_BEGIN_NAMESPACE
class QFile;
class QPdfDocument;
QT_END_NAMESPACE

namespace veloran {

class PdfDocument;
class PdfDocumentBytes;
class PdfLinkSource;
class QpdfFile;

// A document shared by everything that shows or reads one file (viewer, thumbnails, lens,
// search); it is opened once and never reopened by path.
using PdfDocumentRef = std::shared_ptr<PdfDocument>;

struct VELORAN_PDFVIEW_EXPORT PdfOpenResult
{
    PdfDocumentRef document; // null on failure
    QString error; // why it failed; empty on success
};

// One opened PDF file.
//
// Page indexes count from 0. Sizes are in points (1/72 inch) as the page is shown (its
// rotation applied). Opening reads only what the first page needs: the first page's size
// (a short document's first few) is measured at open, the others once a page of the document
// has been drawn, a little at a time on the worker at the lowest priority (and each page as
// it is first drawn); until then they stand in with an estimate and sizes() tells when they
// change. The outline, links and page labels are read when first asked for, off the worker,
// from the one parse of the file made at open (QpdfFile). The page count and file are fixed at open
// time and safe to read from the GUI thread; the engine objects belong to the PDF worker thread
// (PdfWorker) and are used only by jobs running there.
class VELORAN_PDFVIEW_EXPORT PdfDocument : public std::enable_shared_from_this<PdfDocument>
{
public:
    // Bytes of the file read so far and its size; called on the GUI thread while it loads.
    using LoadProgress = std::function<void(qint64 bytesLoaded, qint64 totalBytes)>;

    // How long an open may take before it fails.
    static constexpr std::chrono::milliseconds defaultOpenDeadline {30000};

    // Loads the file on the PDF worker: the engine reads what the first pages need from the
    // open file (`progress` is told the bytes it read, then the whole size) and the document
    // keeps the file open, so a file replaced by a newer one on disk goes on reading as the
    // one opened. Before the engine sees the file, qpdf parses it once for the labels, links and
    // outline, and its page tree is walked with our own bounds (qpdf_page_tree_survey.h): a file
    // qpdf cannot read, or a tree beyond the bounds, fails the open, and the pages the walk
    // finds bound the page count however many the tree claims. Completes with the
    // document or the reason it failed; an open still running at `deadline` fails then (what it
    // makes later is closed).
    static QCoro::Task<PdfOpenResult> open(QString filePath, LoadProgress progress = {},
        std::chrono::milliseconds deadline = defaultOpenDeadline);

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Distinct for every opened document of the run; image caches key on it.
    quint64 id() const { return m_id; }
    const QString& filePath() const { return m_filePath; }
    qint64 fileSize() const { return m_fileSize; }

    int pageCount() const { return m_sizes->count(); }
    // GUI thread.
    const QList<QSizeF>& pageSizes() const { return m_sizes->all(); }
    // Size in points, any thread; an empty size for an index outside the document. A page the
    // engine cannot measure stands in with the size of the page before it (US Letter for the
    // first), so it keeps its place and its failure to draw can be shown.
    QSizeF pageSize(int pageIndex) const;
    // The sizes as measured so far, and their change signal.
    PdfPageSizes& sizes() const { return *m_sizes; }
    // The page's label ("iv", "12") once loadPageLabels() has read them, else (and for a page
    // without one) the page number as text. GUI thread.
    QString pageLabel(int pageIndex) const;
    // Reads the labels of every page from the file on a pool thread, once; completes when
    // pageLabel() gives them. GUI thread.
    QCoro::Task<> loadPageLabels();

    // The outline, read from the file's bytes on a thread of its own (the PDF worker stays free
    // for pages); an empty list for a document without one.
    QCoro::Task<QList<PdfOutlineNode>> loadOutline();
    // Where an entry of this document's outline leads (see PdfOutlineNode), read on a pool
    // thread; none when it leads nowhere.
    QCoro::Task<std::optional<PdfDest>> outlineDest(PdfOutlineEntryRef entry);
    // The links of one page, read once on a pool thread (never on the worker, which draws
    // pages meanwhile) and then cached. Throws std::out_of_range for an index outside the
    // document.
    QCoro::Task<QList<PdfLink>> loadLinks(int pageIndex);
    // Links of a page already loaded, or null (GUI thread).
    const QList<PdfLink>* cachedLinks(int pageIndex) const;

    // The whole file's bytes (not copied: valid while the document lives), read from the open
    // file on a pool thread when first asked for (a document only viewed never holds them);
    // a caller before that read ends waits for it. Any thread.
    QByteArray bytes() const;
    // The sealed memory file holding bytes(), which page-text helpers map (closed on exec; the
    // document keeps it open), or -1 where none could be made. Waits like bytes().
    int bytesDescriptor() const;
    // bytes() and bytesDescriptor() no longer wait; bytesLoaded() starts the read if needed and
    // completes when they do not.
    bool hasBytes() const;
    QFuture<void> bytesLoaded() const;

    // What the first screen does not need waits for it: `work` runs on the GUI thread once a
    // page of this document has been drawn (or has failed to draw), at once when one has, and
    // not at all when `context` is gone by then. GUI thread.
    void afterFirstPageDrawn(QObject* context, std::function<void()> work);
    bool hasDrawnPage() const { return m_drawn; }

    // Worker thread only.
    QPdfDocument* engineDocument() const { return m_engine.get(); }
    // Measures a page with the engine if it has not been yet.
    void measurePage(int pageIndex);
    // Told by the worker after each page it drew (or failed to draw) of this document: the
    // first starts the work that waited for it (measuring the other pages, afterFirstPageDrawn).
    void notePageDrawn();

    // The page's visible box and rotation as the link reader finds them; none when the file
    // cannot say. Any thread but the GUI thread (it may wait for another reader of the file).
    std::optional<PdfPageGeometry> pageGeometry(int pageIndex) const;

private:
    PdfDocument() = default;
    struct OpenAwaiter;
    static PdfOpenResult openOnWorker(const QString& filePath, const LoadProgress& progress);
    static QList<PdfLink> readLinks(PdfDocumentRef document, int pageIndex);
    static void measureSomePages(std::weak_ptr<PdfDocument> document, int from);
    // The read of the whole file, started by its first caller.
    QFuture<std::shared_ptr<const PdfDocumentBytes>> readBytes() const;

    quint64 m_id = 0;
    QString m_filePath;
    qint64 m_fileSize = 0;
    std::unique_ptr<PdfPageSizes> m_sizes;
    std::optional<int> m_pagesInTree; // the pages our own walk of the page tree found
    QList<QString> m_pageLabels; // GUI thread; empty until read
    bool m_labelsRead = false; // GUI thread
    std::atomic<bool> m_drawn = false;
    std::mutex m_drawnLock;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_afterFirstPage; // GUI
    QHash<int, QList<PdfLink>> m_links; // GUI thread
    // The engine reads the file from here for as long as the document lives (worker thread).
    std::unique_ptr<QFile> m_file;
    int m_bytesFile = -1; // a descriptor of the open file for reading the bytes
    mutable std::mutex m_bytesLock;
    mutable QFuture<std::shared_ptr<const PdfDocumentBytes>> m_bytes; // once asked for
    std::unique_ptr<QPdfDocument> m_engine;
    // The file as qpdf parsed it at open, and the links read from it.
    std::shared_ptr<QpdfFile> m_parsed;
    std::unique_ptr<PdfLinkSource> m_linkSource;
};

} // namespace veloran
