#pragma once

#include "app/app_core_export.h"

#include <QHashFunctions>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace veloran {

// One published version of a document. The same JSON text is served by the download server,
// kept in the manifest preference and written to the sidecar file.
struct VELORAN_APP_CORE_EXPORT PdfDownloadManifest
{
    QString version; // compared for equality only, never ordered
    QString sha256; // 64 lower-case hex digits of the PDF bytes
    qint64 size = 0; // length of the PDF in bytes

    // Checks the member types only ("size" must be a JSON integer; 12.0 is not). Throws
    // PdfManifestException("Invalid PDF manifest payload.") otherwise. Other members are ignored.
    static PdfDownloadManifest fromJson(const nlohmann::ordered_json& object);
    // Exactly "version", "sha256", "size", in that order.
    nlohmann::ordered_json toJson() const;
    QString toJsonText() const;

    // The first content rule this manifest breaks, as the message a server manifest fails
    // with; none when the manifest is usable.
    std::optional<QString> contentRuleViolation() const;
    bool isUsable() const { return !contentRuleViolation().has_value(); }

    bool operator==(const PdfDownloadManifest&) const = default;
};

VELORAN_APP_CORE_EXPORT size_t qHash(const PdfDownloadManifest& manifest, size_t seed = 0);

} // namespace veloran
