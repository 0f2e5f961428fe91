#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_download_fault.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/sha256_digest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <memory>
#include <optional>

namespace veloran {

// Where a downloaded body goes: every chunk is written to the file, hashed and counted, and
// the first four bytes are kept, so that after the body the copy can be checked against its
// manifest without reading it again.
class VELORAN_APP_CORE_EXPORT PdfDownloadVerifyingSink
{
public:
    // The checks of a finished body, in the order they are made.
    enum class Check { checksum, size, signature };

    // `file` is open for writing. The manifest gives the expected digest and length.
    PdfDownloadVerifyingSink(std::unique_ptr<QIODevice> file, PdfDownloadManifest manifest);
    // Closes the file when close() was not reached; errors are ignored then.
    ~PdfDownloadVerifyingSink();

    // A chunk that would take the body past the manifest's length is refused whole (it can
    // never verify; stopping at once keeps a runaway body off the disk): answered as the
    // size check failing, nothing of it is written.
    struct WriteResult
    {
        PdfDownloadStatus fault {}; // the file could not take the chunk
        bool tooLong = false;
    };
    WriteResult write(QByteArrayView chunk);
    qint64 received() const { return m_received; }

    // Flushes and closes the file and finishes the digest.
    PdfDownloadStatus close();
    // The first check the closed body fails, none when it is the manifest's document.
    std::optional<Check> verify();

private:
    std::unique_ptr<QIODevice> m_file;
    PdfDownloadManifest m_manifest;
    Sha256Digest m_digest;
    qint64 m_received = 0;
    QByteArray m_signature;
};

} // namespace veloran
