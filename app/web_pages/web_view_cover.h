#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/host_channel_notice.h"

#include <QString>
#include <functional>
#include <memory>

namespace veloran {

// Covers every embedded web view while something is drawn over them, so the host keeps the
// pointer away from the pages. Holders are counted: only the first cover and the last release
// reach the host ("setCovered" on "veloran/web_view_cover"), without waiting for it; a failed
// call is logged and changes nothing else. UI thread only.
class VELORAN_APP_CORE_EXPORT WebViewCover
{
public:
    static constexpr const char* channelName = "veloran/web_view_cover";

    // Runs once; later calls do nothing.
    using Release = std::function<void()>;
    using LogFunction = HostChannelNotice::LogFunction;
    // Empty members: no host to tell, no log lines.
    using Options = HostChannelNotice::Options;

    // The run's cover, made on first use with no host to tell, never destroyed; the run's
    // composition configures it.
    static WebViewCover& instance();

    explicit WebViewCover(Options options = {});
    // Talks through these from now on; the holders stay.
    void configure(Options options);
    ~WebViewCover();

    WebViewCover(const WebViewCover&) = delete;
    WebViewCover& operator=(const WebViewCover&) = delete;

    Release cover();
    // Unreleased covers.
    int count() const { return m_count; }

private:
    void release();
    void send(bool covered);

    HostChannelNotice m_host;
    int m_count = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace veloran
