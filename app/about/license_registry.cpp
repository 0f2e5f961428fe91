/*
 * Supplies the licence entries of the shipped libraries and splits a licence text into paragraphs
 * for display. entries() reads the built-in assets first, then runs the collectors registered
 * through addLicense, so collected entries follow the built-in ones. The collector list is the
 * shared mutable state here and is reached under its mutex. Nothing is cached: the assets are read
 * and the collectors run again on each call.
 */
#include "app/about/license_registry.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace veloran {

namespace {

// The mutex guards added; take it before touching the list.
struct Collectors
{
    QMutex mutex;
    QList<LicenseRegistry::Collector> added;
};

Collectors& collectors()
{
    // Built on first use, so a collector may be registered during another file's static
    // initialisation.
    static Collectors instance;
    return instance;
}

// Counts a tab as a flat four columns, not up to the next tab stop: a space followed by a tab
// gives 5.
int indentColumns(const QString& line)
{
    int columns = 0;
    for (QChar c : line) {
        if (c == u' ')
            columns += 1;
        else if (c == u'\t')
            columns += 4;
        else
            break;
    }
    return columns;
}

// builtIns() copies this list on its first call, so that call has to come after this file's
// namespace-scope objects are built.
const QStringList qtBaseModules {QStringLiteral("Qt Core"), QStringLiteral("Qt GUI"),
    QStringLiteral("Qt Widgets"), QStringLiteral("Qt Network"), QStringLiteral("Qt Concurrent"),
    QStringLiteral("Qt D-Bus")};

QStringList allQtModules()
{
    return qtBaseModules
        + QStringList {QStringLiteral("Qt PDF"), QStringLiteral("Qt WebEngine"),
            QStringLiteral("Qt WebChannel")};
}

} // namespace

QList<LicenseParagraph> LicenseEntry::paragraphs() const
{
    constexpr int columnsPerLevel = 4;
    constexpr int centredColumns = 10;

    QList<LicenseParagraph> result;
    QStringList lines;
    // Turns the collected lines into one paragraph and empties the buffer. With nothing collected
    // it does nothing, so a run of blank lines adds no empty paragraphs.
    auto flush = [&] {
        if (lines.isEmpty())
            return;
        int common = std::numeric_limits<int>::max();
        for (const QString& line : lines)
            common = std::min(common, indentColumns(line));
        QStringList stripped;
        for (const QString& line : lines)
            stripped.append(line.trimmed());
        LicenseParagraph paragraph;
        paragraph.text = stripped.join(QLatin1Char('\n'));
        // The least indented line decides. Lines at 12 and 10 columns give 10, which is centred
        // with indent 0; lines at 9 and 8 give 8, which is level 2; 3 columns round down to level
        // 0.
        paragraph.centered = common >= centredColumns;
        paragraph.indent = paragraph.centered ? 0 : common / columnsPerLevel;
        result.append(paragraph);
        lines.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            flush();
        else
            lines.append(line);
    }
    // The last paragraph may have no blank line after it to trigger the flush.
    flush();
    return result;
}

const QList<LicenseRegistry::BuiltIn>& LicenseRegistry::builtIns()
{
    static const QList<BuiltIn> list {
        {QStringLiteral("assets/licenses/qt/qtbase.txt"), qtBaseModules},
        {QStringLiteral("assets/licenses/qt/qtwebengine.txt"),
            {QStringLiteral("Qt WebEngine"), QStringLiteral("Qt PDF")}},
        {QStringLiteral("assets/licenses/qt/chromium.txt"), {QStringLiteral("Chromium")}},
        {QStringLiteral("assets/licenses/qt/qtwebchannel.txt"), {QStringLiteral("Qt WebChannel")}},
        {QStringLiteral("assets/licenses/common/lgpl-3.0.txt"), allQtModules()},
        {QStringLiteral("assets/licenses/common/gpl-2.0.txt"), allQtModules()},
        {QStringLiteral("assets/licenses/common/gpl-3.0.txt"), allQtModules()},
        {QStringLiteral("assets/licenses/qcoro.txt"), {QStringLiteral("QCoro")}},
        {QStringLiteral("assets/licenses/nlohmann_json.txt"), {QStringLiteral("nlohmann/json")}},
        {QStringLiteral("assets/licenses/libzip.txt"), {QStringLiteral("libzip")}},
        {QStringLiteral("assets/licenses/qpdf.txt"), {QStringLiteral("qpdf")}},
        {QStringLiteral("assets/licenses/curl.txt"), {QStringLiteral("curl")}},
        {QStringLiteral("assets/licenses/openssl.txt"), {QStringLiteral("OpenSSL")}},
        {QStringLiteral("assets/fonts/MaterialSymbolsOutlined-LICENSE.txt"),
            {QStringLiteral("Material Symbols")}},
    };
    return list;
}

void LicenseRegistry::addLicense(Collector collector)
{
    QMutexLocker lock(&collectors().mutex);
    collectors().added.append(std::move(collector));
}

void LicenseRegistry::resetAddedLicenses()
{
    QMutexLocker lock(&collectors().mutex);
    collectors().added.clear();
}

QList<LicenseEntry> LicenseRegistry::entries()
{
    QList<LicenseEntry> result;
    for (const BuiltIn& builtIn : builtIns()) {
        QFile file(QStringLiteral(":/") + builtIn.assetPath);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        result.append({builtIn.packages, QString::fromUtf8(file.readAll())});
    }
    QList<Collector> added;
    {
        // The list is copied under the lock and run after its release. The mutex is not recursive,
        // so a collector that called addLicense while it was held would deadlock; one added during
        // the run is first used by the next call.
        QMutexLocker lock(&collectors().mutex);
        added = collectors().added;
    }
    for (const Collector& collector : added)
        result.append(collector());
    return result;
}

} // namespace veloran
