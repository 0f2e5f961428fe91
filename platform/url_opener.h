#pragma once

#include "platform/platform_export.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

namespace veloran {

// Opens a URL in the user's default application for it. Only http, https (with a host) and
// mailto are opened; anything else is refused.
class VELORAN_PLATFORM_EXPORT UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // Answers whether the URL was handed to an application.
    virtual bool openUrl(const QUrl& url) = 0;
    // Answers, once the desktop's opener has ended or had a few seconds, whether an
    // application took the URL: an opener that finds no browser or mail program answers
    // false, where openUrl only knows that it was handed on. By default, openUrl's answer.
    virtual QCoro::Task<bool> openUrlConfirmed(const QUrl& url) { co_return openUrl(url); }
};

} // namespace veloran
