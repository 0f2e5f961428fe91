#pragma once

#include "app/about/license_registry.h"
#include "app/app_core_export.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace veloran {

// Licences by package name, in display order.
using LicensesByPackage = std::vector<std::pair<QString, QList<LicenseEntry>>>;

// The PDF engine's licence texts, in display order (asset paths without ":/").
VELORAN_APP_CORE_EXPORT const QStringList& pdfiumLicenseAssets();

// Every registered licence, then the PDF engine's texts as package "pdfium" (an unreadable
// one is left out), tidied off the GUI thread.
VELORAN_APP_CORE_EXPORT QCoro::Task<QList<LicenseEntry>> loadAppLicenses();

// joinBulletLines(stripCommentMarkers(text)) for every entry, packages kept.
VELORAN_APP_CORE_EXPORT QList<LicenseEntry> tidyLicenseEntries(QList<LicenseEntry> entries);

// Each entry under each of its packages (the application's own excepted), names ordered by
// their lower-cased form.
VELORAN_APP_CORE_EXPORT LicensesByPackage groupLicensesByPackage(
    const QList<LicenseEntry>& entries);

} // namespace veloran
