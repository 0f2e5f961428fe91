/*
 * Checks, without a server or files, how a manifest is read, judged and turned into a PDF address.
 * A manifest passes two gates: `fromJson` throws when a member is missing or has the wrong type,
 * and `contentRuleViolation` then returns the message for a value that is not allowed, or nothing.
 * `pdfUriFor` combines a manifest with a document's configuration. The last test holds fixed
 * values of the two configurations, on which addresses and stored records depend.
 */
#include "app/documents/pdf_document_config.h"
#include "app/documents/pdf_download_exception.h"
#include "app/documents/pdf_download_manifest.h"
#include "app/documents/pdf_download_service.h"

#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace veloran;

namespace {

// 64 digits whose first 16 are `0123456789abcdef`, the part expected in the PDF address below.
const QString digest
    = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Keeps the members in the order written, where plain `nlohmann::json` would sort them by name.
// Text that is not JSON throws here, before `fromJson` is reached, so inputs have to be
// well-formed.
nlohmann::ordered_json parse(const char* text)
{
    return nlohmann::ordered_json::parse(text);
}

} // namespace

// The input has another order and an extra member. The extra one is dropped and the output order
// is version, checksum, size; the exact text matters because the stored preference is this text.
TEST(PdfDownloadManifest, ReadsTheThreeMembersAndWritesThemBackInOrder)
{
    const auto manifest = PdfDownloadManifest::fromJson(parse(
        R"({"size": 12, "extra": [1, 2], "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "version": "v1"})"));
    EXPECT_EQ(manifest.version, QStringLiteral("v1"));
    EXPECT_EQ(manifest.sha256, digest);
    EXPECT_EQ(manifest.size, 12);
    EXPECT_EQ(manifest.toJsonText(),
        QStringLiteral(R"({"version":"v1","sha256":"%1","size":12})").arg(digest));
    EXPECT_TRUE(manifest.toJson()["size"].is_number_integer());
}

// The checksum `ab` is too short, but that is a content rule, which `fromJson` leaves alone. Each
// row fails for a type, a missing member or a number out of range, with the same message.
TEST(PdfDownloadManifest, RejectsWrongTypes)
{
    // 18446744073709551615 is 2^64 - 1: an integer in JSON, but too large for a signed 64-bit
    // size, where a plain conversion would turn it into -1.
    const char* payloads[] = {
        R"({"version": "v1", "sha256": "ab", "size": 12.0})",
        R"({"version": 1, "sha256": "ab", "size": 12})",
        R"({"version": "v1", "sha256": null, "size": 12})",
        R"({"version": "v1", "sha256": "ab", "size": "12"})",
        R"({"version": "v1", "sha256": "ab"})",
        R"({"version": "v1", "sha256": "ab", "size": 18446744073709551615})",
        R"(["v1", "ab", 12])",
    };
    for (const char* payload : payloads) {
        SCOPED_TRACE(payload);
        try {
            PdfDownloadManifest::fromJson(parse(payload));
            // Reached only if `fromJson` did not throw; without it an accepted payload would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const PdfManifestException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid PDF manifest payload."));
            EXPECT_EQ(e.failure(), PdfDownloadFailure::server);
            // The text names the general exception, not the `PdfManifestException` that was
            // caught.
            EXPECT_EQ(e.toString(),
                QStringLiteral("PdfDownloadException: Invalid PDF manifest payload."));
        }
    }
}

TEST(PdfDownloadManifest, ContentRulesInTheirOrder)
{
    struct Case
    {
        PdfDownloadManifest manifest;
        std::optional<QString> violation;
    };
    const QString upper = digest.toUpper();
    // The second row breaks all three rules and expects the version's message, so the version is
    // judged first. The lengths 63 and 65 enclose the allowed 64, and the row ending in a line
    // feed catches a pattern whose end anchor also matches before a final newline.
    const Case cases[] = {
        {{QStringLiteral("v1"), digest, 1}, std::nullopt},
        {{QString(), QStringLiteral("x"), 0},
            QStringLiteral("Manifest version must be a non-empty string.")},
        {{QStringLiteral("v1"), upper, 12},
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.")},
        {{QStringLiteral("v1"), digest.left(63), 12},
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.")},
        {{QStringLiteral("v1"), digest + QLatin1Char('0'), 12},
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.")},
        {{QStringLiteral("v1"), digest + QLatin1Char('\n'), 12},
            QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.")},
        {{QStringLiteral("v1"), digest, 0},
            QStringLiteral("Manifest size must be a positive integer.")},
        {{QStringLiteral("v1"), digest, -5},
            QStringLiteral("Manifest size must be a positive integer.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest.toJsonText().toStdString());
        EXPECT_EQ(c.manifest.contentRuleViolation(), c.violation);
    }
}

TEST(PdfDownloadManifest, EqualityTakesEveryField)
{
    const PdfDownloadManifest base {QStringLiteral("v1"), digest, 10};
    PdfDownloadManifest otherVersion = base;
    otherVersion.version = QStringLiteral("v2");
    PdfDownloadManifest otherSize = base;
    otherSize.size = 11;
    EXPECT_EQ(base, (PdfDownloadManifest {QStringLiteral("v1"), digest, 10}));
    // Equal values must have equal hashes, or a `QHash` would not find them.
    EXPECT_EQ(qHash(base), qHash(PdfDownloadManifest {QStringLiteral("v1"), digest, 10}));
    EXPECT_NE(base, otherVersion);
    EXPECT_NE(base, otherSize);
}

TEST(PdfDownloadService, PdfUriForSetsTheVersionParameter)
{
    // A copy, since the test changes `pdfUrl` and `handbook()` returns a reference to a shared
    // object.
    PdfDocumentConfig config = PdfDocumentConfig::handbook();
    const PdfDownloadManifest manifest {QStringLiteral("v1"), digest, 10};
    const QUrl plain = PdfDownloadService::pdfUriFor(config, manifest);
    // The parameter holds the first 16 digits of the checksum, not the version `v1`, so a changed
    // file gets a new address even if its version text stays.
    EXPECT_EQ(plain.toString(), config.pdfUrl + QStringLiteral("?v=0123456789abcdef"));

    config.pdfUrl = QStringLiteral("https://host.example/doc.pdf?a=1&v=old&b=2&v=older");
    // The first `v` is replaced where it stands, the second is dropped, and `a` and `b` keep their
    // order.
    EXPECT_EQ(QUrlQuery(PdfDownloadService::pdfUriFor(config, manifest)).queryItems(),
        (QList<std::pair<QString, QString>> {{"a", "1"}, {"v", "0123456789abcdef"}, {"b", "2"}}));

    // A checksum shorter than 16 digits is used whole.
    config.pdfUrl = QStringLiteral("https://host.example/doc.pdf");
    EXPECT_EQ(
        PdfDownloadService::pdfUriFor(config, {QStringLiteral("v1"), QStringLiteral("abc"), 1})
            .toString(),
        QStringLiteral("https://host.example/doc.pdf?v=abc"));
}

TEST(PdfDocumentConfig, TheTwoDocuments)
{
    const PdfDocumentConfig& handbook = PdfDocumentConfig::handbook();
    const PdfDocumentConfig& manual = PdfDocumentConfig::userManual();
    EXPECT_EQ(handbook.type, PdfDocumentType::handbook);
    EXPECT_EQ(manual.type, PdfDocumentType::userManual);
    EXPECT_EQ(handbook.loadingTitle, QStringLiteral("Loading Handbook\u2026"));
    EXPECT_EQ(manual.loadingTitle, QStringLiteral("Loading User's Manual\u2026"));
    // The two keys have to differ, or the documents would overwrite each other's stored manifest.
    EXPECT_EQ(handbook.manifestPreferenceKey,
        QStringLiteral("pdf_download_service.brindlebook_manifest"));
    EXPECT_EQ(
        manual.manifestPreferenceKey, QStringLiteral("pdf_download_service.user_manual_manifest"));
    EXPECT_EQ(manual.downloadFailedMessage,
        QStringLiteral("The User's Manual download failed. Please retry."));
    for (const PdfDocumentConfig* config : {&handbook, &manual}) {
        const QUrl pdf(config->pdfUrl);
        const QUrl manifest(config->manifestUrl);
        EXPECT_EQ(pdf.scheme(), QStringLiteral("https"));
        EXPECT_EQ(manifest.scheme(), QStringLiteral("https"));
        EXPECT_EQ(pdf.host(), manifest.host());
        EXPECT_FALSE(pdf.hasQuery());
    }
    EXPECT_TRUE(handbook.pdfUrl.endsWith(QStringLiteral("/documents/brindlebook.pdf")));
    EXPECT_TRUE(
        handbook.manifestUrl.endsWith(QStringLiteral("/documents/brindlebook.manifest.json")));
    EXPECT_TRUE(manual.pdfUrl.endsWith(QStringLiteral("/documents/user-manual.pdf")));
    EXPECT_TRUE(
        manual.manifestUrl.endsWith(QStringLiteral("/documents/user-manual.manifest.json")));
}
