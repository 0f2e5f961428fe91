#pragma once

// Free of qpdf's headers: the document includes it.

#include "pdfview/pdfview_export.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class QPDF;

namespace veloran {

class QpdfNamedDests;
class QpdfPageTree;

// A file qpdf cannot read even with its recovery, or cannot read without a password.
class VELORAN_PDFVIEW_EXPORT QpdfFileUnreadable : public std::runtime_error
{
public:
    QpdfFileUnreadable(const std::string& what, bool needsPassword)
        : std::runtime_error(what)
        , m_needsPassword(needsPassword)
    { }
    bool needsPassword() const { return m_needsPassword; }

private:
    bool m_needsPassword;
};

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
    // messages. Throws QpdfFileUnreadable when qpdf cannot read it (an empty file included).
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
    struct Parsed;
    QpdfFile() = default;

    std::mutex m_lock;
    std::unique_ptr<Parsed> m_parsed;
};

} // namespace veloran
