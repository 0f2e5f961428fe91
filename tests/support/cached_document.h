#pragma once

// A document's download service whose cache already holds a copy of a PDF, so the shell and
// the Resources hub show it at once, without a network.

#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"
#include "platform/preferences_store.h"
#include "support/await.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <memory>

namespace veloran::test {

// `bytes` as the document's verified copy in the cache of a new download service.
inline std::unique_ptr<PdfDownloadService> cachedDocumentServiceFromBytes(PreferencesStore& store,
    const QString& supportFolder, const QByteArray& bytes,
    const PdfDocumentConfig& config = PdfDocumentConfig::handbook())
{
    const QString folder = supportFolder + QStringLiteral("/pdf");
    QDir().mkpath(folder);
    QFile pdf(folder + '/' + config.pdfFileName);
    pdf.open(QIODevice::WriteOnly);
    pdf.write(bytes);
    pdf.close();
    const PdfDownloadManifest manifest {.version = QStringLiteral("1"),
        .sha256
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
        .size = bytes.size()};
    QFile sidecar(folder + '/' + config.manifestFileName);
    sidecar.open(QIODevice::WriteOnly);
    sidecar.write(manifest.toJsonText().toUtf8());
    sidecar.close();
    store.setString(config.manifestPreferenceKey, manifest.toJsonText());
    PdfDownloadService::Options options;
    options.supportDirectoryProvider = [supportFolder] { return supportFolder; };
    auto service = std::make_unique<PdfDownloadService>(store, config, options);
    awaitTask(service->initialize());
    return service;
}

// The PDF at `pdfPath` as the document's verified copy.
inline std::unique_ptr<PdfDownloadService> cachedDocumentService(PreferencesStore& store,
    const QString& supportFolder, const QString& pdfPath,
    const PdfDocumentConfig& config = PdfDocumentConfig::handbook())
{
    QFile pdf(pdfPath);
    pdf.open(QIODevice::ReadOnly);
    return cachedDocumentServiceFromBytes(store, supportFolder, pdf.readAll(), config);
}

} // namespace veloran::test
