/*
 * Turns the JSON text of a web view message into one typed message, or into nothing. The text is
 * parsed without its nested values, the "type" string picks the branch, and small helpers fetch
 * each member with a check of its JSON type. A required member that is missing or of the wrong
 * type rejects the whole message, while members no branch asks for are ignored.
 */
#include "app/controllers/web_view_navigation_message.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace veloran {

namespace {

using json = nlohmann::json;
using namespace web_view_message;

// The pointer leads into `object` and is valid only as long as that lives.
const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer member in [minimum, maximum], of an integer JSON type.
std::optional<long long> integer(
    const json& object, const char* key, long long minimum, long long maximum)
{
    const json* value = member(object, key);
    // A number written as 1.0 is a floating-point value to the parser and is refused here.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<unsigned long long>();
        // Compared as unsigned, because 18446744073709551615 cast to long long first would become
        // -1 and slip under the maximum. A negative maximum is caught beforehand, as its own cast
        // would make it huge.
        if (maximum < 0 || number > static_cast<unsigned long long>(maximum))
            return std::nullopt;
        return static_cast<long long>(number);
    }
    // Numbers written with a minus sign come this way; the parser stores the others as unsigned.
    const auto number = value->get<long long>();
    if (number < minimum || number > maximum)
        return std::nullopt;
    return number;
}

std::optional<bool> boolean(const json& object, const char* key)
{
    const json* value = member(object, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

} // namespace

std::optional<WebViewNavigationMessage> parseWebViewNavigationMessage(const QString& text)
{
    // Only the top-level members matter; anything nested is dropped while parsing, so a
    // deeply nested message costs no more than a flat one.
    const json::parser_callback_t flat = [](int depth, json::parse_event_t event, json&) {
        // The outermost object starts at depth 0 and is kept; an object or array inside it starts
        // at depth 1 and is dropped, so it cannot pass for a string, number or boolean below.
        return !(depth >= 1
            && (event == json::parse_event_t::object_start
                || event == json::parse_event_t::array_start));
    };
    // The last argument turns exceptions off: broken JSON comes back as a discarded value. A
    // top-level array parses well and is turned away by the object check.
    const json message = json::parse(text.toStdString(), flat, false);
    if (message.is_discarded() || !message.is_object())
        return std::nullopt;
    const json* type = member(message, "type");
    if (!type || !type->is_string())
        return std::nullopt;
    const std::string& name = type->get_ref<const std::string&>();

    if (name == "ready")
        return Ready {};
    if (name == "textChanged" || name == "stale")
        return TextChanged {};
    if (name == "scroll") {
        const auto atTop = boolean(message, "atTop");
        const auto atEnd = boolean(message, "atEnd");
        if (!atTop || !atEnd)
            return std::nullopt;
        return Scroll {*atTop, *atEnd};
    }
    if (name == "zoomAllowed") {
        const auto allowed = boolean(message, "allowed");
        if (!allowed)
            return std::nullopt;
        return ZoomAllowed {*allowed};
    }
    if (name == "pinchZoom") {
        const json* zoom = member(message, "zoom");
        if (!zoom || !zoom->is_number())
            return std::nullopt;
        const double value = zoom->get<double>();
        // Zero and negative factors are refused, so a PinchZoom always carries a finite factor
        // above 0.
        if (!std::isfinite(value) || value <= 0)
            return std::nullopt;
        return PinchZoom {value};
    }
    if (name == "text") {
        // The bounds are those of int, which makes the cast below lossless.
        const auto version = integer(
            message, "version", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        const json* body = member(message, "text");
        if (!version || !body || !body->is_string())
            return std::nullopt;
        Text result {static_cast<int>(*version),
            QString::fromStdString(body->get_ref<const std::string&>())};
        // Either member alone marks the text as one of several parts, and then both are required:
        // "part" without "parts" rejects the message. With neither, the defaults of Text stand.
        const bool inParts = member(message, "part") || member(message, "parts");
        if (inParts) {
            const auto parts = integer(message, "parts", 1, Text::maxParts);
            const auto part = integer(message, "part", 0, parts.value_or(1) - 1);
            if (!parts || !part)
                return std::nullopt;
            result.part = static_cast<int>(*part);
            result.parts = static_cast<int>(*parts);
        }
        return result;
    }
    return std::nullopt;
}

} // namespace veloran
