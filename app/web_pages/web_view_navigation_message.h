#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <optional>
#include <variant>

namespace veloran {

// The messages the page script posts on the "VeloranNavigation" channel, once checked.
namespace web_view_message {
struct Ready
{
    friend bool operator==(const Ready&, const Ready&) = default;
};
struct Scroll
{
    bool atTop = true;
    bool atEnd = true;
    friend bool operator==(const Scroll&, const Scroll&) = default;
};
struct ZoomAllowed
{
    bool allowed = true;
    friend bool operator==(const ZoomAllowed&, const ZoomAllowed&) = default;
};
struct PinchZoom
{
    double zoom = 1.0; // finite, greater than 0
    friend bool operator==(const PinchZoom&, const PinchZoom&) = default;
};
// The page's text, or one part of it: a long text comes as `parts` messages of one version,
// numbered by `part` from 0, whose texts joined in order make the whole.
struct Text
{
    // More parts than a text the page script sends can need; fewer than the messages a page
    // may post in a second.
    static constexpr int maxParts = 128;

    int version = 0;
    QString text;
    int part = 0; // 0 <= part < parts
    int parts = 1; // 1 ... maxParts
    friend bool operator==(const Text&, const Text&) = default;
};
// "textChanged" and "stale" alike: the text or highlights last relied on are out of date.
struct TextChanged
{
    friend bool operator==(const TextChanged&, const TextChanged&) = default;
};
} // namespace web_view_message

using WebViewNavigationMessage
    = std::variant<web_view_message::Ready, web_view_message::Scroll, web_view_message::ZoomAllowed,
        web_view_message::PinchZoom, web_view_message::Text, web_view_message::TextChanged>;

// The message a text from the page stands for, or none when it is not a JSON object with a
// known string "type" and the fields that type needs, of their exact JSON types (booleans
// are not numbers, "version" is an integer; a "text" in parts has both "part" and "parts",
// in range). Other keys are ignored; nested values are
// skipped without being built.
VELORAN_APP_CORE_EXPORT std::optional<WebViewNavigationMessage> parseWebViewNavigationMessage(
    const QString& text);

} // namespace veloran
