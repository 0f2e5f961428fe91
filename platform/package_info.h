#pragma once

#include "platform/platform_export.h"

#include <QString>

namespace veloran {

// What the application knows about its own package, and the operating system's version.
class VELORAN_PLATFORM_EXPORT PackageInfo
{
public:
    virtual ~PackageInfo() = default;

    virtual QString appName() const = 0;
    // Three dot-separated numbers, e.g. "1.0.0".
    virtual QString version() const = 0;
    virtual qint64 buildNumber() const = 0;
    // A human-readable text such as "Debian GNU/Linux 12 (bookworm)".
    virtual QString osVersion() const = 0;
};

} // namespace veloran
