#pragma once

#include "engine/method_result.h"
#include "platform/platform_export.h"

#include <QString>
#include <QStringList>

namespace veloran {

// The system share sheet. The desktop offers none, so every operation answers
// "not implemented"; it is registered so that the plug-in set is complete.
class VELORAN_PLATFORM_EXPORT ShareSheet
{
public:
    virtual ~ShareSheet() = default;

    virtual MethodResult shareText(const QString& text, const QString& subject) = 0;
    virtual MethodResult shareFiles(const QStringList& filePaths, const QString& text) = 0;
};

} // namespace veloran
