/*
 * Answers with macros fixed at compile time, the name and version being string literals as
 * QStringLiteral requires, while the system's name is asked of Qt at run time.
 */
#include "platform/compiled_package_info.h"

#include <QSysInfo>

namespace veloran {

QString CompiledPackageInfo::appName() const
{
    return QStringLiteral(VELORAN_APP_NAME);
}

QString CompiledPackageInfo::version() const
{
    return QStringLiteral(VELORAN_APP_VERSION);
}

qint64 CompiledPackageInfo::buildNumber() const
{
    return VELORAN_BUILD_NUMBER;
}

QString CompiledPackageInfo::osVersion() const
{
    return QSysInfo::prettyProductName();
}

} // namespace veloran
