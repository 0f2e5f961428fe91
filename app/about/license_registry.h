#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace veloran {

// One paragraph of a licence text as it is shown: its lines (line breaks kept), and either an
// indent level or centred.
struct LicenseParagraph
{
    QString text;
    int indent = 0;
    bool centered = false;

    bool operator==(const LicenseParagraph&) const = default;
};

// A licence text and the packages it covers. The text is plain: nothing in it is markup.
struct VELORAN_APP_CORE_EXPORT LicenseEntry
{
    QStringList packages;
    QString text;

    // Paragraphs are separated by blank lines. The common indentation of a paragraph gives
    // its level (four columns a level, a tab counts four); a paragraph whose every line is
    // indented by ten columns or more is a centred title.
    QList<LicenseParagraph> paragraphs() const;

    bool operator==(const LicenseEntry&) const = default;
};

// The licences of the libraries the application ships. Collectors run, in the order they
// were added, each time the entries are asked for.
class VELORAN_APP_CORE_EXPORT LicenseRegistry
{
public:
    using Collector = std::function<QList<LicenseEntry>()>;

    static void addLicense(Collector collector);
    // The shipped libraries' licences (read from the assets), then every added collector's.
    static QList<LicenseEntry> entries();
    // Drops added collectors (tests).
    static void resetAddedLicenses();

    // The shipped libraries: licence asset path (":/..."-less) and packages, in order.
    struct BuiltIn
    {
        QString assetPath;
        QStringList packages;
    };
    static const QList<BuiltIn>& builtIns();
};

} // namespace veloran
