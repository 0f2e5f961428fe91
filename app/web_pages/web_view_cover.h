#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <functional>
#include <memory>

namespace veloran {

class BinaryMessenger;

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
    using LogFunction = std::function<void(const QString& message, const QString& stackTrace)>;

    struct Options
    {
        // The end the channel talks through; empty: the application's messenger.
        std::function<BinaryMessenger*()> messenger;
        // Empty: the process-wide application log.
        LogFunction log;
    };

    // Made on first use, never destroyed.
    static WebViewCover& instance();

    explicit WebViewCover(Options options = {});
    ~WebViewCover();

    WebViewCover(const WebViewCover&) = delete;
    WebViewCover& operator=(const WebViewCover&) = delete;

    Release cover();
    // Unreleased covers.
    int count() const { return m_count; }

private:
    void release();
    void send(bool covered);

    Options m_options;
    int m_count = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace veloran
