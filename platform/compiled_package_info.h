#pragma once

#include "platform/package_info.h"
#include "platform/platform_export.h"

namespace veloran {

// Name, version and build number compiled in from the build configuration.
class VELORAN_PLATFORM_EXPORT CompiledPackageInfo : public PackageInfo
{
public:
    QString appName() const override;
    QString version() const override;
    qint64 buildNumber() const override;
    QString osVersion() const override;
};

} // namespace veloran
