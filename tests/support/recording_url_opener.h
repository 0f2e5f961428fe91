#pragma once

#include "platform/url_opener.h"

#include <QList>
#include <QUrl>

namespace veloran::test {

// Keeps every URL it is asked to open; answers `succeed`.
class RecordingUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return succeed;
    }

    QList<QUrl> opened;
    bool succeed = true;
};

} // namespace veloran::test
