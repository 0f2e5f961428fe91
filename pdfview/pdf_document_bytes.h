#pragma once

#include "pdfview/pdfview_export.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace veloran {

// A document's whole bytes, copied once from its open file into a memory file sealed against
// change and mapped read-only, so the application's readers and every page-text helper it
// starts read the same pages of memory instead of a copy each. Where no memory file can be made,
// an ordinary copy in the application. Immutable, so any thread.
class VELORAN_PDFVIEW_EXPORT PdfDocumentBytes
{
public:
    // Copies `size` bytes of the file behind `descriptor` at explicit offsets (its position is
    // left as it was); a file cut short gives what there is.
    static std::shared_ptr<const PdfDocumentBytes> read(int descriptor, qint64 size);

    ~PdfDocumentBytes();
    PdfDocumentBytes(const PdfDocumentBytes&) = delete;
    PdfDocumentBytes& operator=(const PdfDocumentBytes&) = delete;

    // The bytes, not copied: valid while this object lives.
    QByteArray bytes() const;
    // The sealed memory file holding them (closed on exec), or -1 for an ordinary copy.
    int sharedDescriptor() const { return m_descriptor; }

private:
    PdfDocumentBytes() = default;

    QByteArray m_copy; // when there is no memory file
    int m_descriptor = -1;
    const char* m_mapped = nullptr;
    qint64 m_size = 0;
};

} // namespace veloran
