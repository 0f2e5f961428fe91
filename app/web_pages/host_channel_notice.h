#pragma once

#include "app/app_core_export.h"

#include <QCborMap>
#include <QString>
#include <functional>

namespace veloran {

class BinaryMessenger;

// One host channel that the application tells things without waiting for the answer: each
// call goes out at once, and a failed one is logged as one line and changes nothing else. The
// web views' cover and click barrier talk to the host this way. UI thread only.
class VELORAN_APP_CORE_EXPORT HostChannelNotice
{
public:
    using LogFunction = std::function<void(const QString& message, const QString& stackTrace)>;

    struct Options
    {
        // The end the channel talks through, asked at every call; empty, or null: none (calls
        // answer not-implemented).
        std::function<BinaryMessenger*()> messenger;
        // Empty: failures are not logged.
        LogFunction log;
    };

    HostChannelNotice(QString channelName, Options options);

    // Sends `method` with `arguments`; a failure is logged as `failure` + ": " + the error.
    void send(const QString& method, const QCborMap& arguments, const QString& failure) const;
    // The end the channel talks through now; null when there is none.
    BinaryMessenger* messenger() const;

private:
    QString m_channelName;
    Options m_options;
};

} // namespace veloran
