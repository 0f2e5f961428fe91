/*
 * Answers package queries with fixed values given at construction, so code that reads the version,
 * build number or system name can be tested without an installed package.
 */
#pragma once

#include "platform/package_info.h"

#include <QString>

namespace veloran::test {

// The installed package as a test states it.
class FakePackageInfo : public PackageInfo
{
public:
    // The defaults let a test state only what it checks, though giving a build number means giving
    // the version too.
    FakePackageInfo(QString version = QStringLiteral("1.0.0"), qint64 build = 1,
        QString osVersion = QStringLiteral("Test OS"))
        : m_version(std::move(version))
        , m_build(build)
        , m_osVersion(std::move(osVersion))
    { }

    QString appName() const override { return QStringLiteral("Veloran"); }
    QString version() const override { return m_version; }
    qint64 buildNumber() const override { return m_build; }
    QString osVersion() const override { return m_osVersion; }

private:
    QString m_version;
    qint64 m_build;
    QString m_osVersion;
};

} // namespace veloran::test
