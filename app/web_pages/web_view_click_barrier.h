#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/host_channel_notice.h"
#include "engine/binary_messenger.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace veloran {

// Swallows clicks on the embedded web views while a popover is open and tells the newest
// raiser of each one ("veloran/web_view_barrier"). Raisers are counted: only the first raise
// and the last release send "setBlocking", without waiting; a failed call is logged and changes
// nothing else. The channel's handler is installed at the first raise and stays. UI thread only.
class VELORAN_APP_CORE_EXPORT WebViewClickBarrier
{
public:
    static constexpr const char* channelName = "veloran/web_view_barrier";

    // Runs once; later calls do nothing.
    using Release = std::function<void()>;
    using ClickHandler = std::function<void()>;
    using LogFunction = HostChannelNotice::LogFunction;
    // Empty members: no host to tell or hear from, no log lines.
    using Options = HostChannelNotice::Options;

    // The run's barrier, made on first use with no host, never destroyed; the run's
    // composition configures it.
    static WebViewClickBarrier& instance();

    explicit WebViewClickBarrier(Options options = {});
    // Talks through these from now on (the next raise hears clicks through the new end); the
    // raisers stay.
    void configure(Options options);
    ~WebViewClickBarrier();

    WebViewClickBarrier(const WebViewClickBarrier&) = delete;
    WebViewClickBarrier& operator=(const WebViewClickBarrier&) = delete;

    // `handler` runs for a click on a web view while it is the newest unreleased one.
    Release raise(ClickHandler handler);
    int raisedCount() const { return int(m_handlers.size()); }

private:
    struct Entry
    {
        quint64 id = 0;
        ClickHandler handler;
    };

    void installHandler();
    void release(quint64 id);
    void webViewClicked();
    void send(bool blocking);

    HostChannelNotice m_host;
    std::vector<Entry> m_handlers;
    quint64 m_nextId = 1;
    // The messenger that carries the installed handler.
    QPointer<BinaryMessenger> m_handlerMessenger;
    std::shared_ptr<bool> m_alive;
};

} // namespace veloran
