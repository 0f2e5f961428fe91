#include "app/documents/file_verification.h"

#include "app/documents/sha256_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <memory>

namespace veloran {

namespace {

// Large enough that reading costs few system calls, small enough to stay in the processor's
// cache between the read and the digest.
constexpr qint64 chunkSize = 256 * 1024;

QString readError(const QString& path, const QString& error)
{
    return QStringLiteral("could not read %1: %2").arg(QDir::toNativeSeparators(path), error);
}

} // namespace

QString sha256HexOfFile(const QString& filePath, QString& error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = readError(filePath, file.errorString());
        return {};
    }
    // Read once from start to end: the kernel may read ahead as far as it likes.
    ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256Digest digest;
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    for (;;) {
        const qint64 read = file.read(buffer.get(), chunkSize);
        if (read < 0) {
            error = readError(filePath, file.errorString());
            return {};
        }
        if (read == 0)
            break;
        digest.addData(buffer.get(), std::size_t(read));
    }
    return digest.hexResult();
}

FileVerification FileVerification::check(
    const QString& filePath, qint64 size, const QString& sha256)
{
    if (QFileInfo(filePath).size() != size)
        return {};
    QString error;
    const QString digest = sha256HexOfFile(filePath, error);
    if (!error.isEmpty())
        return {.matches = false, .error = error};
    return {.matches = digest == sha256};
}

} // namespace veloran
