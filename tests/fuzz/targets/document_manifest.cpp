// A document manifest as the download server answers it, and as it comes back from the
// manifest preference and the sidecar file beside the cached document.

#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_cache.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"
#include "fuzz/fuzz_target.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace veloran;

namespace {

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    VELORAN_FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    VELORAN_FUZZ_CHECK(file.write(contents) == contents.size());
}

} // namespace

VELORAN_FUZZ_TARGET(document_manifest)
{
    const QByteArray body = fuzz::bytes(data, size);

    const auto served = PdfDownloadService::manifestFromResponse(body);
    if (served) {
        VELORAN_FUZZ_CHECK(served->isUsable());
        // What is kept is the manifest's own text, which must read back as the same manifest.
        const auto again = PdfDownloadService::manifestFromResponse(served->toJsonText().toUtf8());
        VELORAN_FUZZ_CHECK(again && *again == *served);
    } else {
        VELORAN_FUZZ_CHECK(!served.fault().text.isEmpty());
    }

    // The same text as the stored preference and sidecar, beside a cached file of its own.
    const QTemporaryDir folder;
    VELORAN_FUZZ_CHECK(folder.isValid());
    const PdfDocumentConfig& config = PdfDocumentConfig::handbook();
    writeFile(QDir(folder.path()).filePath(config.manifestFileName), body);
    writeFile(QDir(folder.path()).filePath(config.pdfFileName), QByteArrayLiteral("%PDF-1.4\n"));
    const auto local = pdf_download_cache::readLocalState(folder.path(), config);
    if (local && local->isValid) {
        VELORAN_FUZZ_CHECK(local->manifest && local->manifest->isUsable());
        VELORAN_FUZZ_CHECK(local->manifest->size == 9);
    }
}
