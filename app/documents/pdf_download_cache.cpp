/*
 * Checks, repairs and writes the cached files of a downloadable PDF. readLocalState decides from
 * the PDF and its sidecars whether the copy is good, and its result goes to finishCommit, which
 * completes or clears an interrupted commit. The remaining functions are the steps of a download:
 * a fresh temporary file, a digest, a synced text file and a rename into place. No state is kept
 * between calls; everything is read from the folder, and failures come back as faults rather than
 * exceptions.
 */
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
#include <unistd.h>

namespace veloran::pdf_download_cache {

namespace {

PdfDownloadFault fileError(const QString& what, const QString& path, const QString& error)
{
    return PdfDownloadFault::fileSystem(
        QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), error));
}

// A failed write, with the folder that refuses it when that is the cause.
PdfDownloadFault writeError(const QString& what, const QString& path, const QString& error)
{
    PdfDownloadFault fault = fileError(what, path, error);
    fault.unwritableFolder = unwritableFolderOf(path);
    return fault;
}

// A stored manifest text, or none when it is not a JSON object with the manifest's members.
std::optional<PdfDownloadManifest> parseStoredManifest(const QByteArray& text)
{
    // With exceptions off, malformed or empty text gives a discarded value, which the next check
    // turns into no record.
    const auto json = nlohmann::ordered_json::parse(
        text.constData(), text.constData() + text.size(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    try {
        return PdfDownloadManifest::fromJson(json);
    } catch (const PdfManifestException&) {
        // A damaged record counts as a missing one, so the document can be fetched again; only a
        // failed read is a fault.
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
    // readAll returns whatever it got before an error, so the error state has to be checked
    // separately.
    if (file.error() != QFileDevice::NoError)
        return fileError(QStringLiteral("could not read"), path, file.errorString());
    return parseStoredManifest(text);
}

} // namespace

QString stagedSidecarName(const PdfDocumentConfig& config)
{
    return config.manifestFileName + QStringLiteral(".next");
}

PdfDownloadResult<QString> ensureFolder(const QString& supportDirectory)
{
    const QString folder = QDir(supportDirectory).filePath(QStringLiteral("pdf"));
    if (!QDir().mkpath(folder))
        return writeError(
            QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    return folder;
}

PdfDownloadResult<PdfDownloadLocalState> readLocalState(
    const QString& folder, const PdfDocumentConfig& config)
{
    const QDir dir(folder);
    // Index 0 holds the current sidecar, index 1 the staged one. Both are read before the PDF is
    // looked at, so an unreadable sidecar is a fault even when there is no PDF.
    std::optional<PdfDownloadManifest> records[2];
    for (const bool staged : {false, true}) {
        const auto recorded = readSidecar(
            dir.filePath(staged ? stagedSidecarName(config) : config.manifestFileName));
        if (!recorded)
            return recorded.fault();
        records[staged ? 1 : 0] = *recorded;
    }
    const QString pdfPath = dir.filePath(config.pdfFileName);
    if (!QFileInfo(pdfPath).isFile())
        return PdfDownloadLocalState();
    // The current sidecar is tried first and wins if both match. After a run that ended between
    // the two renames, the PDF is new and the current sidecar old: index 0 fails, index 1 matches,
    // and fromStagedSidecar tells finishCommit to do the last rename.
    for (const bool staged : {false, true}) {
        const std::optional<PdfDownloadManifest>& recorded = records[staged ? 1 : 0];
        if (!recorded)
            continue;
        const auto matches = matchesManifest(pdfPath, *recorded);
        if (!matches)
            return matches.fault();
        if (*matches) {
            return PdfDownloadLocalState {.isValid = true,
                .filePath = pdfPath,
                .manifest = recorded,
                .fromStagedSidecar = staged};
        }
    }
    return PdfDownloadLocalState();
}

PdfDownloadStatus finishCommit(
    const QString& folder, const PdfDocumentConfig& config, const PdfDownloadLocalState& state)
{
    const QDir dir(folder);
    const QString staged = dir.filePath(stagedSidecarName(config));
    if (state.isValid && state.fromStagedSidecar)
        return replaceFile(staged, dir.filePath(config.manifestFileName));
    // Reached for an invalid state too: a staged sidecar that did not prove the PDF good is
    // removed.
    if (QFileInfo::exists(staged) && !QFile::remove(staged))
        return writeError(QStringLiteral("could not remove"), staged, QStringLiteral("failed"));
    return std::nullopt;
}

QString unwritableFolderOf(const QString& path)
{
    // For /a/b/pdf/x.pdf with /a/b missing, the search starts at /a/b/pdf and climbs to /a, the
    // folder where creation would fail.
    QFileInfo info(path);
    if (!info.isDir())
        info = QFileInfo(info.absolutePath());
    // The nearest part of the path that exists decides.
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        // Stops the climb when a path is its own parent, which would otherwise loop forever.
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    const QString candidate = QDir::toNativeSeparators(info.absoluteFilePath());
    if (info.exists() && !info.isDir())
        return candidate;
    // Creating an entry in a folder takes search permission as well as write permission, hence
    // both bits in the test below.
    const QByteArray encoded = QFile::encodeName(info.absoluteFilePath());
    // access() sees what permissions alone cannot: a read-only mount, an immutable folder.
    if (::access(encoded.constData(), W_OK | X_OK) != 0)
        return candidate;
    return {};
}

PdfDownloadResult<bool> matchesManifest(
    const QString& filePath, const PdfDownloadManifest& manifest)
{
    // An unusable manifest or a mismatch answers false; a fault is kept for a file that could not
    // be read, so callers can tell a bad copy from a failed check.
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
    // The qualification is needed: this function's own name hides the outer one that takes an
    // error string.
    const QString digest = veloran::sha256HexOfFile(filePath, error);
    if (!error.isEmpty())
        return PdfDownloadFault::fileSystem(error);
    return digest;
}

PdfDownloadResult<QString> createTemporaryFile(const QString& folder, const QString& baseName)
{
    if (!QDir().mkpath(folder))
        return writeError(
            QStringLiteral("could not create"), folder, QStringLiteral("mkpath failed"));
    // The time keeps names apart between runs. Two calls within the same microsecond would form
    // the same name, and the second then fails at the exclusive open.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QString path
        = QDir(folder).filePath(QStringLiteral("%1.download.%2.tmp").arg(baseName).arg(micros));
    QFile file(path);
    // NewOnly: never reuse or follow whatever already sits under that name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return writeError(QStringLiteral("could not create"), path, file.errorString());
    // The file closes on return; the caller gets the path and opens it again for writing.
    return path;
}

void removeStaleTemporaryFiles(const QString& folder, const PdfDocumentConfig& config)
{
    // For the handbook this matches brindlebook.download.123.tmp and
    // brindlebook.manifest.download.123.tmp, but not user_manual.download.123.tmp. Escaping keeps
    // the dot in a base name literal, and anchoring rules out longer names.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(%1|%2)\\.download\\.[0-9]+\\.tmp")
            .arg(QRegularExpression::escape(temporaryBaseName(config.pdfFileName)),
                QRegularExpression::escape(temporaryBaseName(config.manifestFileName)))));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // The name alone decides, so this must not run while a download of the same document is
        // using its temporary file. A file that cannot be removed is left without a report.
        if (pattern.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

PdfDownloadStatus replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    // QFile::rename refuses an existing target, while this call replaces it. Both paths must be on
    // the same file system, or the rename fails and is reported as a fault.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
        std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    if (error) {
        return writeError(QStringLiteral("could not move %1 to").arg(from), to,
            QString::fromStdString(error.message()));
    }
    return std::nullopt;
}

PdfDownloadStatus writeTextFile(const QString& filePath, const QString& text)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return writeError(QStringLiteral("could not write"), filePath, file.errorString());
    const QByteArray bytes = text.toUtf8();
    // The flush hands Qt's buffer to the system; without it, the sync below could miss the data. A
    // short write counts as a failure.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return writeError(QStringLiteral("could not write"), filePath, file.errorString());
    // On the disk before anything is renamed after it, so that a power cut cannot leave a
    // renamed but empty record.
    if (::fsync(file.handle()) != 0)
        return writeError(QStringLiteral("could not write"), filePath, file.errorString());
    file.close();
    return std::nullopt;
}

QString temporaryBaseName(const QString& fileName)
{
    // Cuts only the last extension: brindlebook.manifest.json becomes brindlebook.manifest, which
    // keeps the manifest's temporary files apart from the PDF's.
    return QFileInfo(fileName).completeBaseName();
}

} // namespace veloran::pdf_download_cache
