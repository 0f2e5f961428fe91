#include "app/documents/pdf_download_verifying_sink.h"

#include <QFile>
#include <unistd.h>

namespace veloran {

namespace {

constexpr qsizetype signatureLength = 4;

PdfDownloadFault writeFailed(const QIODevice& file)
{
    return PdfDownloadFault::fileSystem(
        QStringLiteral("could not write download: %1").arg(file.errorString()));
}

} // namespace

PdfDownloadVerifyingSink::PdfDownloadVerifyingSink(
    std::unique_ptr<QIODevice> file, PdfDownloadManifest manifest)
    : m_file(std::move(file))
    , m_manifest(std::move(manifest))
{ }

PdfDownloadVerifyingSink::~PdfDownloadVerifyingSink()
{
    if (m_file)
        m_file->close();
}

PdfDownloadVerifyingSink::WriteResult PdfDownloadVerifyingSink::write(QByteArrayView chunk)
{
    if (m_received + chunk.size() > m_manifest.size)
        return {.tooLong = true};
    if (m_file->write(chunk.data(), chunk.size()) != chunk.size())
        return {.fault = writeFailed(*m_file)};
    m_digest.addData(chunk);
    m_received += chunk.size();
    if (m_signature.size() < signatureLength)
        m_signature += chunk.first(std::min(chunk.size(), signatureLength - m_signature.size()));
    return {};
}

PdfDownloadStatus PdfDownloadVerifyingSink::close()
{
    const std::unique_ptr<QIODevice> file = std::move(m_file);
    if (auto* plainFile = qobject_cast<QFile*>(file.get())) {
        // The bytes reach the disk before the file is renamed into place: after a power cut
        // the name never points at a file whose contents were still in memory.
        if (!plainFile->flush() || ::fsync(plainFile->handle()) != 0)
            return writeFailed(*plainFile);
    }
    file->close();
    return std::nullopt;
}

std::optional<PdfDownloadVerifyingSink::Check> PdfDownloadVerifyingSink::verify()
{
    if (m_digest.hexResult() != m_manifest.sha256)
        return Check::checksum;
    if (m_received != m_manifest.size)
        return Check::size;
    if (m_signature != QByteArrayLiteral("%PDF"))
        return Check::signature;
    return std::nullopt;
}

} // namespace veloran
