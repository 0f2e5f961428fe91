#pragma once

#include "app/app_core_export.h"

#include <QString>

namespace veloran {

// A file held against an expected length and SHA-256: the length first, so a file of the wrong
// length is never read, then the digest streamed in chunks.
struct VELORAN_APP_CORE_EXPORT FileVerification
{
    bool matches = false;
    QString error {}; // why the file could not be read; empty when it could

    static FileVerification check(const QString& filePath, qint64 size, const QString& sha256);
};

// Lower-case hex SHA-256 of a whole file, read in chunks; `error` says why it could not be read.
VELORAN_APP_CORE_EXPORT QString sha256HexOfFile(const QString& filePath, QString& error);

} // namespace veloran
