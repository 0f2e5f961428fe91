#pragma once

// Shared by the download service's tests: a real local HTTPS server, a support folder and a
// real preferences file in a temporary home, and the "[PdfDownload]" lines as printed.

#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"
#include "app/log/debug_print.h"
#include "platform/json_file_preferences_store.h"
#include "support/await.h"
#include "support/https_test_server.h"
#include "support/wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace veloran::test {

inline QByteArray makePdfBytes(qint64 size, quint32 seed = 1)
{
    QByteArray bytes = QByteArrayLiteral("%PDF-1.7\n");
    QRandomGenerator random(seed);
    while (bytes.size() < size)
        bytes.append(static_cast<char>(random.bounded(256)));
    bytes.truncate(size);
    return bytes;
}

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline PdfDownloadManifest manifestFor(const QByteArray& bytes, const QString& version)
{
    return {.version = version, .sha256 = sha256Hex(bytes), .size = bytes.size()};
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything that makes up a cached copy, as found on disk.
struct CachedCopy
{
    QByteArray pdf;
    QByteArray sidecar;
    std::optional<QString> preference;
    bool operator==(const CachedCopy&) const = default;
};

class PdfDownloadServiceFixture : public ::testing::Test
{
public:
    // Long enough for redirect chains under sanitizers; cases about silence shorten it.
    static constexpr auto timeout = std::chrono::milliseconds(5000);
    // For cases about silence. What does come before the silence (the manifest, a response
    // head) must arrive within it too, and on a loaded machine the handshake and head from the
    // server in this process took longer than 400 ms.
    static constexpr auto stallTimeout = std::chrono::milliseconds(2000);

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previousPrint = setDebugPrint([this](const QString& line) { log.append(line); });
        config = PdfDocumentConfig::handbook();
        config.pdfUrl = server.url(QStringLiteral("/documents/brindlebook.pdf")).toString();
        config.manifestUrl
            = server.url(QStringLiteral("/documents/brindlebook.manifest.json")).toString();
        preferences = std::make_unique<JsonFilePreferencesStore>(preferencesPath());
    }

    void TearDown() override { setDebugPrint(previousPrint); }

    QString supportDirectory() const { return home.filePath(QStringLiteral("support")); }
    QString cacheDirectory() const { return supportDirectory() + QStringLiteral("/pdf"); }
    QString pdfPath() const { return cacheDirectory() + QStringLiteral("/brindlebook.pdf"); }
    QString sidecarPath() const
    {
        return cacheDirectory() + QStringLiteral("/brindlebook.manifest.json");
    }
    QString preferencesPath() const
    {
        return home.filePath(QStringLiteral("config/preferences.json"));
    }

    // The working defaults except for the test server's authority, the support folder and the
    // time-out.
    PdfDownloadService::Options options() const
    {
        PdfDownloadService::Options options;
        options.supportDirectoryProvider = [folder = supportDirectory()] { return folder; };
        const auto opener = [ssl = server.clientSslConfiguration()](
                                QNetworkAccessManager& client, const QNetworkRequest& request) {
            QNetworkRequest trusted(request);
            trusted.setSslConfiguration(ssl);
            return client.get(trusted);
        };
        options.manifestRequestOpener = opener;
        options.pdfRequestOpener = opener;
        options.requestTimeout = timeout;
        return options;
    }

    std::unique_ptr<PdfDownloadService> makeService(PdfDownloadService::Options serviceOptions)
    {
        return std::make_unique<PdfDownloadService>(
            *preferences, config, std::move(serviceOptions));
    }
    std::unique_ptr<PdfDownloadService> makeService() { return makeService(options()); }

    // Serves `pdf` and its manifest under the handbook's paths.
    PdfDownloadManifest publish(const QByteArray& pdf, const QString& version)
    {
        const PdfDownloadManifest manifest = manifestFor(pdf, version);
        server.setResponse(QStringLiteral("/documents/brindlebook.manifest.json"),
            HttpTestResponse::json(manifest.toJsonText().toUtf8()));
        server.setResponse(QStringLiteral("/documents/brindlebook.pdf"),
            HttpTestResponse::withBody(pdf, "application/pdf"));
        return manifest;
    }

    static void refresh(PdfDownloadService& service)
    {
        awaitTask(service.refreshInBackground(), waitLimitMs);
    }

    // The manifest text as the preferences file on disk holds it.
    std::optional<QString> storedPreference() const
    {
        if (preferences)
            preferences->flushNow();
        const QByteArray text = readAll(preferencesPath());
        const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
        const std::string key = config.manifestPreferenceKey.toStdString();
        if (json.is_discarded() || !json.contains(key))
            return std::nullopt;
        return QString::fromStdString(json[key]["value"].get<std::string>());
    }

    CachedCopy cachedCopy() const
    {
        return {readAll(pdfPath()), readAll(sidecarPath()), storedPreference()};
    }

    QStringList temporaryFiles() const
    {
        return QDir(cacheDirectory())
            .entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    QStringList linesContaining(const QString& text) const { return log.filter(text); }

    HttpsTestServer server;
    QTemporaryDir home;
    PdfDocumentConfig config = PdfDocumentConfig::handbook();
    std::unique_ptr<JsonFilePreferencesStore> preferences;
    QStringList log;
    DebugPrintFunction previousPrint;
};

} // namespace veloran::test
