/*
 * Reads a manifest out of JSON, writes it back as JSON and judges whether its content is usable.
 * Reading checks member types alone and throws PdfManifestException on a mismatch; the content
 * rules are a separate step, so a caller takes fromJson first and asks contentRuleViolation about
 * the result.
 */
#include "app/documents/pdf_download_manifest.h"

#include "app/documents/pdf_download_exception.h"

#include <QRegularExpression>
#include <limits>
#include <nlohmann/json.hpp>

namespace veloran {

namespace {

const QString invalidPayload = QStringLiteral("Invalid PDF manifest payload.");

QString stringMember(const nlohmann::ordered_json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        throw PdfManifestException(invalidPayload);
    return QString::fromStdString(it->get<std::string>());
}

// The unsigned case needs its own check: 9223372036854775808 is one above the qint64 maximum and
// would turn negative in the conversion below. A value such as -5 passes here and fails later in
// contentRuleViolation.
qint64 sizeMember(const nlohmann::ordered_json& object)
{
    const auto it = object.find("size");
    // A JSON integer too large for 64 bits is no size either.
    if (it == object.end() || !it->is_number_integer()
        || (it->is_number_unsigned()
            && it->get<std::uint64_t>()
                > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))) {
        throw PdfManifestException(invalidPayload);
    }
    return it->get<qint64>();
}

} // namespace

PdfDownloadManifest PdfDownloadManifest::fromJson(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        throw PdfManifestException(invalidPayload);
    return PdfDownloadManifest {
        .version = stringMember(object, "version"),
        .sha256 = stringMember(object, "sha256"),
        .size = sizeMember(object),
    };
}

nlohmann::ordered_json PdfDownloadManifest::toJson() const
{
    // The ordered type keeps insertion order, so equal manifests give identical text and can be
    // compared as strings.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["version"] = version.toStdString();
    object["sha256"] = sha256.toStdString();
    object["size"] = static_cast<std::int64_t>(size);
    return object;
}

QString PdfDownloadManifest::toJsonText() const
{
    return QString::fromStdString(toJson().dump());
}

std::optional<QString> PdfDownloadManifest::contentRuleViolation() const
{
    // Anchored on the whole text: "$" alone would also accept a trailing newline.
    static const QRegularExpression hexDigest(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    // The first broken rule wins: an empty version hides a bad hash or size.
    if (version.isEmpty())
        return QStringLiteral("Manifest version must be a non-empty string.");
    if (!hexDigest.match(sha256).hasMatch())
        return QStringLiteral("Manifest sha256 must be a 64-character lowercase hex string.");
    if (size < 1)
        return QStringLiteral("Manifest size must be a positive integer.");
    return std::nullopt;
}

size_t qHash(const PdfDownloadManifest& manifest, size_t seed)
{
    // Covers the same three members as operator==, so equal manifests hash alike.
    return qHashMulti(seed, manifest.version, manifest.sha256, manifest.size);
}

} // namespace veloran
