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
};

// The local stores of one document: the PDF file, its manifest sidecar and the manifest
// preference, all three in agreement. File-system failures are answered as faults.
namespace pdf_download_cache {

// "<support folder>/pdf", created with its parents when missing.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<QString> ensureFolder(const QString& supportDirectory);

// Valid only when the file exists, preference and sidecar hold equal manifests and the file
// matches that manifest.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<PdfDownloadLocalState> readLocalState(
    const QString& folder, const PdfDocumentConfig& config, const PreferencesStore& preferences);
// The same with the manifest preference's text already read, so that the files can be read
// and hashed on another thread.
VELORAN_APP_CORE_EXPORT PdfDownloadResult<PdfDownloadLocalState> readLocalState(
    const QString& folder, const PdfDocumentConfig& config,
    const std::optional<QString>& preferenceText);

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

// Writes a whole small text file.
VELORAN_APP_CORE_EXPORT PdfDownloadStatus writeTextFile(
    const QString& filePath, const QString& text);

// The file name without its extension ("brindlebook.pdf" -> "brindlebook").
VELORAN_APP_CORE_EXPORT QString temporaryBaseName(const QString& fileName);

} // namespace pdf_download_cache

} // namespace veloran
