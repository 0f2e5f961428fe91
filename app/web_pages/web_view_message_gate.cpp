/*
 * Counts messages in windows that open with a message, not on fixed clock ticks, and checks the
 * count before the length, so an oversized message also uses up a place in its window.
 */
#include "app/web_pages/web_view_message_gate.h"

namespace veloran {

WebViewMessageGate::WebViewMessageGate(Log log, Now now)
    : m_log(std::move(log))
    , m_now(now ? std::move(now) : Now([] { return std::chrono::steady_clock::now(); }))
{ }

bool WebViewMessageGate::admit(const QString& message)
{
    const auto now = m_now();
    if (m_countInWindow == 0 || now - m_windowStart >= window) {
        m_windowStart = now;
        m_countInWindow = 0;
    }
    // With a limit of 200, the 200th message still goes on to the length check and the 201st is
    // refused. Refused messages are counted too, but they do not move the start of the window.
    if (++m_countInWindow > maxPerWindow) {
        if (!m_loggedFlood) {
            m_loggedFlood = true;
            m_log(QStringLiteral(
                "Ignoring web page messages beyond %1 in %2 ms; further ones are not logged")
                      .arg(maxPerWindow)
                      .arg(window.count()));
        }
        return false;
    }
    if (message.size() > maxLength) {
        if (!m_loggedOversized) {
            m_loggedOversized = true;
            m_log(QStringLiteral("Ignoring a web page message of %1 characters (limit %2); "
                                 "further ones are not logged")
                      .arg(message.size())
                      .arg(maxLength));
        }
        return false;
    }
    return true;
}

void WebViewMessageGate::reset()
{
    // A count of zero makes the next admit() open a new window, whatever the clock says.
    m_countInWindow = 0;
    m_loggedOversized = false;
    m_loggedFlood = false;
}

} // namespace veloran
