// Messages a web page's script posts on the navigation channel, one per line: each checked
// on its own, then the whole sequence through the page's navigation controller, which joins
// text parts and searches the page text.

#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_navigation_message.h"
#include "fuzz/fuzz_target.h"

#include <chrono>
#include <cmath>

using namespace veloran;

namespace {

QCoro::Task<> ranScript(QString)
{
    co_return;
}

QCoro::Task<QString> pageScript()
{
    co_return QString();
}

void checkMessage(const QString& text)
{
    const auto message = parseWebViewNavigationMessage(text);
    if (!message)
        return;
    if (const auto* zoom = std::get_if<web_view_message::PinchZoom>(&*message))
        VELORAN_FUZZ_CHECK(std::isfinite(zoom->zoom) && zoom->zoom > 0);
    if (const auto* part = std::get_if<web_view_message::Text>(&*message)) {
        VELORAN_FUZZ_CHECK(part->parts >= 1 && part->parts <= web_view_message::Text::maxParts);
        VELORAN_FUZZ_CHECK(part->part >= 0 && part->part < part->parts);
    }
}

} // namespace

VELORAN_FUZZ_TARGET(web_bridge_message)
{
    // Messages a second apart: the gate's rate limit is not what is tried here.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    WebViewNavigationController controller(&ranScript,
        {.loadScript = &pageScript,
            .log = [](const QString&, const QString&) {},
            .now = [now] { return *now; }});
    controller.search(QStringLiteral("e"));

    const QList<QByteArray> lines = fuzz::bytes(data, size).split('\n');
    for (const QByteArray& line : lines) {
        const QString text = QString::fromUtf8(line);
        checkMessage(text);
        *now += std::chrono::seconds(1);
        controller.handleMessage(text);
        VELORAN_FUZZ_CHECK(std::isfinite(controller.pinchZoom()) && controller.pinchZoom() > 0);
        if (const std::optional<QString>& pageText = controller.pageText()) {
            for (const WebSearchMatch& match : controller.matches())
                VELORAN_FUZZ_CHECK(
                    0 <= match.start && match.start <= match.end && match.end <= pageText->size());
        }
    }
    controller.goToNextMatch();
    controller.dispose();
}
