/*
 * Checks how licence texts are split into paragraphs, shipped as resources, grouped by package and
 * loaded as one list. The last test runs the whole path: it registers an extra licence, awaits the
 * loader and checks the result by position, with the built-in entries first, then the added one,
 * then those for pdfium. Added licences are state shared through the registry's static functions,
 * so that test has to reset them.
 */
#include "app/about/license_loader.h"
#include "app/about/license_registry.h"
#include "support/await.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace veloran {
namespace {

TEST(LicenseEntry, Paragraphs)
{
    // Blank lines separate paragraphs, and a run of several makes no empty one. Leading white
    // space is stripped and turned into a level: four spaces give 1, two tabs give 2. The deeply
    // indented title lines instead get level 0 with the flag set. Line breaks inside a paragraph
    // are kept.
    const LicenseEntry entry {{QStringLiteral("x")},
        QStringLiteral("                 Apache License\n"
                       "           Version 2.0, January 2004\n"
                       "\n"
                       "Copyright A\n"
                       "Copyright B\n"
                       "\n\n"
                       "    * indented once\n"
                       "      and wrapped\n\n"
                       "\t\tTwo tabs\n")};
    const QList<LicenseParagraph> expected {
        {QStringLiteral("Apache License\nVersion 2.0, January 2004"), 0, true},
        {QStringLiteral("Copyright A\nCopyright B"), 0, false},
        {QStringLiteral("* indented once\nand wrapped"), 1, false},
        {QStringLiteral("Two tabs"), 2, false},
    };
    EXPECT_EQ(entry.paragraphs(), expected);
}

TEST(LicenseRegistry, EveryShippedLicenceIsReadable)
{
    for (const LicenseRegistry::BuiltIn& builtIn : LicenseRegistry::builtIns()) {
        // The ":/" prefix makes Qt read from the resources built into the program, so an asset
        // left out of them fails to open here.
        QFile file(QStringLiteral(":/") + builtIn.assetPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << builtIn.assetPath.toStdString();
        // An empty or stub file would still open, hence the lower bound on its size.
        EXPECT_GT(file.size(), 200) << builtIn.assetPath.toStdString();
    }
    for (const QString& asset : pdfiumLicenseAssets()) {
        QFile file(QStringLiteral(":/") + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << asset.toStdString();
    }
    // LoadAppLicenses below relies on this count for its index arithmetic, so both must change
    // together.
    EXPECT_EQ(pdfiumLicenseAssets().size(), 16);
}

TEST(LicenseGrouping, CaseInsensitiveOrderWithoutTheApplication)
{
    const LicenseEntry a {{QStringLiteral("zlib"), QStringLiteral("Beta")}, QStringLiteral("A")};
    const LicenseEntry b {{QStringLiteral("beta"), QStringLiteral("veloran")}, QStringLiteral("B")};
    const LicenseEntry c {{QStringLiteral("Alpha"), QStringLiteral("Beta")}, QStringLiteral("C")};
    // An entry is filed under each of its packages, so c appears under both "Alpha" and "Beta".
    // Names differing only in case keep separate groups, and "veloran" gets none, which leaves b
    // under "beta" alone.
    const LicensesByPackage grouped = groupLicensesByPackage({a, b, c});
    QStringList names;
    for (const auto& [name, entries] : grouped)
        names.append(name);
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("beta"),
            QStringLiteral("zlib")}));
    EXPECT_EQ(grouped[1].second, (QList<LicenseEntry> {a, c})); // entry order kept
    EXPECT_EQ(grouped[2].second, QList<LicenseEntry> {b});
}

TEST(LoadAppLicenses, RegistryThenPdfiumTidied)
{
    LicenseRegistry::addLicense([] {
        return QList<LicenseEntry> {{{QStringLiteral("Sample")},
            QStringLiteral("/*\n *\n * Terms:\n * - first part\n *   continued\n */")}};
    });
    const QList<LicenseEntry> entries = test::awaitTask(loadAppLicenses());
    // Reset comes after the load, which needs the added licence, and before the first assertion,
    // which could leave the test early and let "Sample" leak into later tests.
    LicenseRegistry::resetAddedLicenses();

    const qsizetype builtIns = LicenseRegistry::builtIns().size();
    // Guards the indexing below: the sample sits right after the built-in entries and the pdfium
    // ones follow it.
    ASSERT_EQ(entries.size(), builtIns + 1 + 16);
    const LicenseEntry& sample = entries[builtIns];
    EXPECT_EQ(sample.packages, QStringList {QStringLiteral("Sample")});
    // The opener and the lone star leave two empty lines, the bullet gets a blank line before it
    // and takes in its continuation, and the closer leaves the empty last line.
    EXPECT_EQ(sample.text, QStringLiteral("\n\nTerms:\n\n- first part continued\n"));

    for (qsizetype i = 0; i < 16; ++i) {
        const LicenseEntry& pdfium = entries[builtIns + 1 + i];
        EXPECT_EQ(pdfium.packages, QStringList {QStringLiteral("pdfium")});
        QFile file(QStringLiteral(":/") + pdfiumLicenseAssets()[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the opening line is compared, as tidying may rejoin later ones; trimmed() drops the
        // line break that readLine() keeps.
        const QString firstLine = QString::fromUtf8(file.readLine()).trimmed();
        EXPECT_TRUE(pdfium.text.startsWith(firstLine)) << pdfiumLicenseAssets()[i].toStdString();
    }

    QSet<QString> packages;
    for (const auto& [name, list] : groupLicensesByPackage(entries)) {
        packages.insert(name);
        // The viewer links the PDF link library: its Apache licence is listed in full.
        if (name == QStringLiteral("qpdf")) {
            ASSERT_EQ(list.size(), 1);
            EXPECT_TRUE(list[0].text.contains(QStringLiteral("Jay Berkenbilt")));
            EXPECT_TRUE(list[0].text.contains(QStringLiteral("TERMS AND CONDITIONS FOR USE")));
        }
        // Downloads go through libcurl and hashes through OpenSSL: both are shipped, so listed.
        if (name == QStringLiteral("curl")) {
            ASSERT_EQ(list.size(), 1);
            EXPECT_TRUE(list[0].text.contains(QStringLiteral("Daniel Stenberg")));
        }
        if (name == QStringLiteral("OpenSSL")) {
            ASSERT_EQ(list.size(), 1);
            EXPECT_TRUE(list[0].text.contains(QStringLiteral("Apache License")));
        }
    }
    // The checks in the loop above run only for groups that exist, so a package missing altogether
    // is caught here.
    for (const char* expected : {"Qt Core", "Qt GUI", "Qt Widgets", "Qt Network", "Qt Concurrent",
             "Qt D-Bus", "Qt PDF", "Qt WebEngine", "Chromium", "QCoro", "nlohmann/json", "libzip",
             "qpdf", "Material Symbols", "pdfium", "curl", "OpenSSL"}) {
        EXPECT_TRUE(packages.contains(QString::fromUtf8(expected))) << expected;
    }
}

} // namespace
} // namespace veloran
