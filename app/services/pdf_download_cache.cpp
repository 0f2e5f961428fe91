#include "app/services/pdf_download_cache.h"

#include "app/services/pdf_download_exception.h"
#include "app/services/pdf_download_io_error.h"
#include "platform/preferences_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

namespace veloran::pdf_download_cache {

namespace {

constexpr qint64 kHashChunkSize = 1024 * 1024;

[[noreturn]] void throwFileError(const QString& what, const QString& path, const QString& error)
{
    throw PdfDownloadIoError(PdfDownloadIoError::Kind::fileSystem,
        QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), error));
}

// A stored manifest text, or none when it is not a JSON object with the manifest's members.
std::optional<PdfDownloadManifest> parseStoredManifest(const QByteArray& text)
{
    const auto json = nlohmann::ordered_json::parse(
        text.constData(), text.constData() + text.size(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    try {
        return PdfDownloadManifest::fromJson(json);
    } catch (const PdfManifestException&) {
        return std::nullopt;
    }
}

std::optional<PdfDownloadManifest> readSidecar(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("could not read"), path, file.errorString());
    return parseStoredManifest(file.readAll());
}

} // namespace

QString ensureFolder(const QString& supportDirectory)
{
    const QString folder = QDir(supportDirectory).filePath(QStringLiteral("pdf"));
    if (!QDir().mkpath(folder))
        throwFileError(QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    return folder;
}

PdfDownloadLocalState readLocalState(
    const QString& folder, const PdfDocumentConfig& config, const PreferencesStore& preferences)
{
    return readLocalState(folder, config, preferences.getString(config.manifestPreferenceKey));
}

PdfDownloadLocalState readLocalState(const QString& folder, const PdfDocumentConfig& config,
    const std::optional<QString>& preferenceText)
{
    std::optional<PdfDownloadManifest> preference;
    if (preferenceText)
        preference = parseStoredManifest(preferenceText->toUtf8());
    const auto sidecar = readSidecar(QDir(folder).filePath(config.manifestFileName));

    const QString pdfPath = QDir(folder).filePath(config.pdfFileName);
    if (!QFileInfo(pdfPath).isFile() || !preference || preference != sidecar
        || !matchesManifest(pdfPath, *preference)) {
        return {};
    }
    return {.isValid = true, .filePath = pdfPath, .manifest = preference};
}

bool matchesManifest(const QString& filePath, const PdfDownloadManifest& manifest)
{
    if (!manifest.isUsable())
        return false;
    if (QFileInfo(filePath).size() != manifest.size)
        return false;
    return sha256HexOfFile(filePath) == manifest.sha256;
}

QString sha256HexOfFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("could not read"), filePath, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kHashChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            throwFileError(QStringLiteral("could not read"), filePath, file.errorString());
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString createTemporaryFile(const QString& folder, const QString& baseName)
{
    if (!QDir().mkpath(folder))
        throwFileError(QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString path
        = QDir(folder).filePath(QStringLiteral("%1.download.%2.tmp").arg(baseName).arg(micros));
    QFile file(path);
    // NewOnly: never reuse or follow whatever already sits under that name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throwFileError(QStringLiteral("could not create"), path, file.errorString());
    return path;
}

void removeStaleTemporaryFiles(const QString& folder, const PdfDocumentConfig& config)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(%1|%2)\\.download\\.[0-9]+\\.tmp")
            .arg(QRegularExpression::escape(temporaryBaseName(config.pdfFileName)),
                QRegularExpression::escape(temporaryBaseName(config.manifestFileName)))));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

void replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
        std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    if (error)
        throwFileError(QStringLiteral("could not move %1 to").arg(from), to,
            QString::fromStdString(error.message()));
}

void writeTextFile(const QString& filePath, const QString& text)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throwFileError(QStringLiteral("could not write"), filePath, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throwFileError(QStringLiteral("could not write"), filePath, file.errorString());
    file.close();
}

QString temporaryBaseName(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

} // namespace veloran::pdf_download_cache
