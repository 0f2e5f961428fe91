#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_fault.h"
#include "app/documents/pdf_download_manifest.h"

#include <QString>
#include <optional>

namespace veloran {

class PreferencesStore;

// What the local check found: a valid copy has its path and its recorded manifest.
struct PdfDownloadLocalState
{
    bool isValid = false;
    std::optional<QString> filePath;
    std::optional<PdfDownloadManifest> manifest;
    // The manifest came from the staged sidecar of a commit that ended before its last
    // rename: finishing that rename makes the cache whole again.
    bool fromStagedSidecar = false;
};

// The local stores of one document: the PDF file and its manifest sidecar, which decide
// whether the copy is valid, and the manifest preference, a copy of the sidecar kept in the
// settings (repaired from the sidecar when it differs: a settings file set aside or written
// by an older run must not make a good copy count as missing). File-system failures are
// answered as faults.
//
// A commit stages the new sidecar beside the old one (stagedSidecarName), renames the new
// PDF over the old, then the staged sidecar over the old one, and only then records the
// preference. A run killed between any two steps leaves a copy the check accepts: the old PDF
// with its sidecar, or the new PDF with the staged sidecar.
namespace pdf_download_cache {

// "<manifestFileName>.next": the sidecar of a commit under way.
VELORAN_APP_CORE_EXPORT QString stagedSidecarName(const PdfDocumentConfig& config);

// "<support folder>/pdf", created with its parents when missing.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<QString> ensureFolder(const QString& supportDirectory);

// Valid when the file exists and matches the manifest of its sidecar, or else that of a
// staged sidecar. Reads files only; the caller repairs (finishCommit).
VELORAN_APP_CORE_EXPORT PdfDownloadResult<PdfDownloadLocalState> readLocalState(
    const QString& folder, const PdfDocumentConfig& config);

// Makes the files agree with a valid state: a staged sidecar the copy matched takes the
// sidecar's place; any other staged sidecar is stale and goes.
VELORAN_APP_CORE_EXPORT PdfDownloadStatus finishCommit(
    const QString& folder, const PdfDocumentConfig& config, const PdfDownloadLocalState& state);

// The folder that keeps `path` from being written: the nearest existing folder on its way
// that refuses writes (or a file standing where a folder should be); empty when none does.
VELORAN_APP_CORE_EXPORT QString unwritableFolderOf(const QString& path);

// The manifest's content rules, then the file's length, then its streamed SHA-256; stops at
// the first that fails, so a file of the wrong length is never read.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<bool> matchesManifest(
    const QString& filePath, const PdfDownloadManifest& manifest);

// Lower-case hex SHA-256 of a file, read in chunks.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<QString> sha256HexOfFile(const QString& filePath);

// "<folder>/<baseName>.download.<microseconds since the epoch>.tmp", created empty and new.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<QString> createTemporaryFile(
    const QString& folder, const QString& baseName);

// Removes this document's temporary files left by an interrupted run.
VELORAN_APP_CORE_EXPORT void removeStaleTemporaryFiles(
    const QString& folder, const PdfDocumentConfig& config);

// Renames `from` over `to` in one step: `to` is either the old or the new file, never missing.
VELORAN_APP_CORE_EXPORT PdfDownloadStatus replaceFile(const QString& from, const QString& to);

// Writes a whole small text file and syncs it to the disk.
VELORAN_APP_CORE_EXPORT PdfDownloadStatus writeTextFile(
    const QString& filePath, const QString& text);

// The file name without its extension ("brindlebook.pdf" -> "brindlebook").
VELORAN_APP_CORE_EXPORT QString temporaryBaseName(const QString& fileName);

} // namespace pdf_download_cache

} // namespace veloran
