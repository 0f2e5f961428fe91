#include "app/documents/pdf_download_cache.h"

#include "app/documents/file_verification.h"
#include "app/documents/pdf_download_exception.h"
#include "platform/preferences_store.h"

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

PdfDownloadFault fileError(const QString& what, const QString& path, const QString& error)
{
    return PdfDownloadFault::fileSystem(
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

PdfDownloadResult<std::optional<PdfDownloadManifest>> readSidecar(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::optional<PdfDownloadManifest>();
    if (!file.open(QIODevice::ReadOnly))
        return fileError(QStringLiteral("could not read"), path, file.errorString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fileError(QStringLiteral("could not read"), path, file.errorString());
    return parseStoredManifest(text);
}

} // namespace

PdfDownloadResult<QString> ensureFolder(const QString& supportDirectory)
{
    const QString folder = QDir(supportDirectory).filePath(QStringLiteral("pdf"));
    if (!QDir().mkpath(folder))
        return fileError(
            QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    return folder;
}

PdfDownloadResult<PdfDownloadLocalState> readLocalState(
    const QString& folder, const PdfDocumentConfig& config, const PreferencesStore& preferences)
{
    return readLocalState(folder, config, preferences.getString(config.manifestPreferenceKey));
}

PdfDownloadResult<PdfDownloadLocalState> readLocalState(const QString& folder,
    const PdfDocumentConfig& config, const std::optional<QString>& preferenceText)
{
    std::optional<PdfDownloadManifest> preference;
    if (preferenceText)
        preference = parseStoredManifest(preferenceText->toUtf8());
    const auto sidecar = readSidecar(QDir(folder).filePath(config.manifestFileName));
    if (!sidecar)
        return sidecar.fault();

    const QString pdfPath = QDir(folder).filePath(config.pdfFileName);
    if (!QFileInfo(pdfPath).isFile() || !preference || preference != *sidecar)
        return PdfDownloadLocalState();
    const auto matches = matchesManifest(pdfPath, *preference);
    if (!matches)
        return matches.fault();
    if (!*matches)
        return PdfDownloadLocalState();
    return PdfDownloadLocalState {.isValid = true, .filePath = pdfPath, .manifest = preference};
}

PdfDownloadResult<bool> matchesManifest(
    const QString& filePath, const PdfDownloadManifest& manifest)
{
    if (!manifest.isUsable())
        return false;
    const auto verification = FileVerification::check(filePath, manifest.size, manifest.sha256);
    if (!verification.error.isEmpty())
        return PdfDownloadFault::fileSystem(verification.error);
    return verification.matches;
}

PdfDownloadResult<QString> sha256HexOfFile(const QString& filePath)
{
    QString error;
    const QString digest = veloran::sha256HexOfFile(filePath, error);
    if (!error.isEmpty())
        return PdfDownloadFault::fileSystem(error);
    return digest;
}

PdfDownloadResult<QString> createTemporaryFile(const QString& folder, const QString& baseName)
{
    if (!QDir().mkpath(folder))
        return fileError(
            QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString path
        = QDir(folder).filePath(QStringLiteral("%1.download.%2.tmp").arg(baseName).arg(micros));
    QFile file(path);
    // NewOnly: never reuse or follow whatever already sits under that name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fileError(QStringLiteral("could not create"), path, file.errorString());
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

PdfDownloadStatus replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
        std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    if (error) {
        return fileError(QStringLiteral("could not move %1 to").arg(from), to,
            QString::fromStdString(error.message()));
    }
    return std::nullopt;
}

PdfDownloadStatus writeTextFile(const QString& filePath, const QString& text)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fileError(QStringLiteral("could not write"), filePath, file.errorString());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fileError(QStringLiteral("could not write"), filePath, file.errorString());
    file.close();
    return std::nullopt;
}

QString temporaryBaseName(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

} // namespace veloran::pdf_download_cache
