/*
 * Builds the list of licence texts and arranges it by package for display. loadAppLicenses takes
 * the registry's entries, appends the pdfium texts and hands the list to a pool thread, where
 * tidyLicenseEntries cleans each text. groupLicensesByPackage is a separate, synchronous step for
 * a caller to apply to a list of entries.
 */
#include "app/about/license_loader.h"

#include "app/about/license_text.h"
#include "engine/background_pool.h"

#include <QFile>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace veloran {

namespace {
const QString ownPackage = QStringLiteral("veloran");
const QString pdfiumPackage = QStringLiteral("pdfium");
} // namespace

const QStringList& pdfiumLicenseAssets()
{
    static const QStringList assets {
        QStringLiteral("assets/licenses/pdfium/pdfium.txt"),
        QStringLiteral("assets/licenses/pdfium/pdfium-binaries.txt"),
        QStringLiteral("assets/licenses/pdfium/abseil.txt"),
        QStringLiteral("assets/licenses/pdfium/agg23.txt"),
        QStringLiteral("assets/licenses/pdfium/fast_float.txt"),
        QStringLiteral("assets/licenses/pdfium/freetype.txt"),
        QStringLiteral("assets/licenses/pdfium/icu.txt"),
        QStringLiteral("assets/licenses/pdfium/lcms.txt"),
        QStringLiteral("assets/licenses/pdfium/libjpeg_turbo.ijg"),
        QStringLiteral("assets/licenses/pdfium/libjpeg_turbo.md"),
        QStringLiteral("assets/licenses/pdfium/libopenjpeg.txt"),
        QStringLiteral("assets/licenses/pdfium/libpng.txt"),
        QStringLiteral("assets/licenses/pdfium/libtiff.txt"),
        QStringLiteral("assets/licenses/pdfium/llvm-libc.txt"),
        QStringLiteral("assets/licenses/pdfium/simdutf.txt"),
        QStringLiteral("assets/licenses/pdfium/zlib.txt"),
    };
    return assets;
}

QList<LicenseEntry> tidyLicenseEntries(QList<LicenseEntry> entries)
{
    // Markers go first: a gutter line such as " * text" would otherwise match the bullet pattern
    // of joinBulletLines.
    for (LicenseEntry& entry : entries)
        entry.text = joinBulletLines(stripCommentMarkers(entry.text));
    return entries;
}

QCoro::Task<QList<LicenseEntry>> loadAppLicenses()
{
    QList<LicenseEntry> entries = LicenseRegistry::entries();
    for (const QString& asset : pdfiumLicenseAssets()) {
        QFile file(QStringLiteral(":/") + asset);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        entries.append({{pdfiumPackage}, QString::fromUtf8(file.readAll())});
    }
    // The files are read above, before the hand-over; the pool does just the text clean-up. The
    // list is moved in, so entries must not be used after this.
    co_return co_await QtConcurrent::run(
        &backgroundPool(), &tidyLicenseEntries, std::move(entries));
}

LicensesByPackage groupLicensesByPackage(const QList<LicenseEntry>& entries)
{
    LicensesByPackage grouped;
    // Holds positions rather than pointers, since grouped may reallocate as it grows.
    QHash<QString, qsizetype> indexOf;
    for (const LicenseEntry& entry : entries) {
        for (const QString& package : entry.packages) {
            if (package == ownPackage)
                continue;
            auto it = indexOf.constFind(package);
            if (it == indexOf.constEnd()) {
                // The size is taken before push_back, so it is the index the new group gets: 0 for
                // the first package.
                it = indexOf.insert(package, qsizetype(grouped.size()));
                grouped.push_back({package, {}});
            }
            grouped[*it].second.append(entry);
        }
    }
    // Lower-casing puts "curl" before "OpenSSL", which a plain comparison would reverse. Names
    // equal in lower case keep the order they were first met in.
    std::stable_sort(grouped.begin(), grouped.end(),
        [](const auto& a, const auto& b) { return a.first.toLower() < b.first.toLower(); });
    return grouped;
}

} // namespace veloran
