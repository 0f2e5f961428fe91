#pragma once

#include "pdfview/pdfview_export.h"

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <cstddef>
#include <memory>
#include <mutex>
#include <qpdf/QPDF.hh>

namespace veloran {

class QpdfNamedDests;
class QpdfPageTree;

// A document's file parsed once with qpdf, shared by everything that reads the file's own
// structures rather than asking the engine: the page tree's survey before the engine loads the
// file, then the page labels, the links and the outline.
//
// qpdf reads the file mapped in memory (several times faster than through its own reads), from
// the descriptor the engine reads, so a file replaced on disk meanwhile goes on reading as the
// one opened: the download cache replaces its files by renaming them, never in place.
// A QPDF object is not thread-safe: its users take turns through lock().
class VELORAN_PDFVIEW_EXPORT QpdfFile
{
public:
    // Parses the file open at `descriptor` (which may close afterwards), named `name` in qpdf's
    // messages. Throws what qpdf throws when it cannot read the file even with its recovery
    // (QPDFExc), and std::system_error when the file cannot be mapped (an empty one).
    static std::shared_ptr<QpdfFile> parse(int descriptor, const std::string& name);

    ~QpdfFile();
    QpdfFile(const QpdfFile&) = delete;
    QpdfFile& operator=(const QpdfFile&) = delete;

    // The parsed file while the lock is held.
    struct Locked
    {
        std::unique_lock<std::mutex> lock;
        QPDF& pdf;
        QpdfPageTree& pages;
        QpdfNamedDests& names;
    };
    Locked lock();

private:
    struct Mapping
    {
        void* address = nullptr;
        size_t size = 0;
        ~Mapping();
    };
    QpdfFile() = default;

    std::mutex m_lock;
    Mapping m_mapping; // outlives the parse that reads it
    QPDF m_pdf;
    std::unique_ptr<QpdfPageTree> m_pages;
    std::unique_ptr<QpdfNamedDests> m_names;
};

} // namespace veloran
