/*
 * A share sheet that keeps no state and shares nothing; callers get an ordinary result to handle.
 */
#pragma once

#include "platform/platform_export.h"
#include "platform/share_sheet.h"

namespace veloran {

class VELORAN_PLATFORM_EXPORT UnavailableShareSheet : public ShareSheet
{
public:
    MethodResult shareText(const QString& text, const QString& subject) override;
    MethodResult shareFiles(const QStringList& filePaths, const QString& text) override;
};

} // namespace veloran
