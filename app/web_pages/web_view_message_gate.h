#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <chrono>
#include <functional>

namespace veloran {

// Keeps what a web page can make us do small: a message longer than `maxLength` or beyond
// `maxPerWindow` messages in one `window` is refused before it is parsed. Each kind of
// refusal is logged once until reset() (a new document), never once per message.
class VELORAN_APP_CORE_EXPORT WebViewMessageGate
{
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    using Log = std::function<void(const QString& message)>;

    // Room for one part of a page's text (64K characters, each escaped in at most six),
    // with its envelope: the page script sends a long text in parts.
    static constexpr qsizetype defaultMaxLength = 1024 * 1024;
    static constexpr int defaultMaxPerWindow = 200;
    static constexpr std::chrono::milliseconds defaultWindow {1000};

    WebViewMessageGate(Log log, Now now = {});

    bool admit(const QString& message);
    void reset();

    qsizetype maxLength = defaultMaxLength;
    int maxPerWindow = defaultMaxPerWindow;
    std::chrono::milliseconds window = defaultWindow;

private:
    Log m_log;
    Now m_now;
    std::chrono::steady_clock::time_point m_windowStart {};
    int m_countInWindow = 0;
    bool m_loggedOversized = false;
    bool m_loggedFlood = false;
};

} // namespace veloran
