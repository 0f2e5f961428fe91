/*
 * Both operations ignore their arguments and answer at once, so a caller learns from the result
 * that nothing was shared.
 */
#include "platform/unavailable_share_sheet.h"

namespace veloran {

MethodResult UnavailableShareSheet::shareText(const QString&, const QString&)
{
    return MethodResult::notImplemented();
}

MethodResult UnavailableShareSheet::shareFiles(const QStringList&, const QString&)
{
    return MethodResult::notImplemented();
}

} // namespace veloran
