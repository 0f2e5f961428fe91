/*
 * Turns one raw text from the page into a typed message, or into nothing when any needed field is
 * missing or wrong. The text first passes withoutLoneSurrogates(), then a JSON parse that keeps
 * only top-level members, and then a branch chosen by "type". The small readers boolean() and
 * integer() check the JSON type before they take a value, so a branch only has to test whether it
 * got one. No state is kept between calls.
 */
#include "app/web_pages/web_view_navigation_message.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace veloran {

namespace {

using json = nlohmann::json;
using namespace web_view_message;

// The pointer leads into `object` and is valid only as long as that object is.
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
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // The parser stores integers without a minus sign as unsigned. They are compared as unsigned,
    // since a value above the signed range would change when read as long long. The test for a
    // negative maximum comes first, because its cast would give a huge limit.
    if (value->is_number_unsigned()) {
        const auto number = value->get<unsigned long long>();
        if (maximum < 0 || number > static_cast<unsigned long long>(maximum))
            return std::nullopt;
        return static_cast<long long>(number);
    }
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

// The four hexadecimal digits at `at` as a number, or -1.
int hexValue(const QString& text, qsizetype at)
{
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = c >= u'0' && c <= u'9' ? c - u'0'
            : c >= u'a' && c <= u'f'             ? c - u'a' + 10
            : c >= u'A' && c <= u'F'             ? c - u'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        // For "D83D" the value goes 13, 216, 3459, 55357, which is 0xD83D. Callers make sure that
        // four characters are there.
        value = value * 16 + digit;
    }
    return value;
}

bool isHigh(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The text with every lone surrogate, raw or escaped, turned into U+FFFD, one code unit for
// one: a page's text may hold them, and the parser refuses a message with one.
QString withoutLoneSurrogates(const QString& text)
{
    // Stays null until the first replacement, so a text without lone surrogates is returned
    // without being rebuilt. Each replacement is as long as what it replaces, so positions found
    // in `text` also hold in `result`.
    QString result;
    const qsizetype size = text.size();
    const auto replace = [&](qsizetype at, qsizetype length, QStringView by) {
        if (result.isNull())
            result = text;
        result.replace(at, length, by.toString());
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar unit = text[i];
        if (unit == QLatin1Char('\\') && i + 1 < size) {
            if (text[i + 1] != QLatin1Char('u') || i + 6 > size) {
                i += 2;
                continue;
            }
            const int value = hexValue(text, i + 2);
            const bool paired = isHigh(value) && i + 12 <= size && text[i + 6] == QLatin1Char('\\')
                && text[i + 7] == QLatin1Char('u') && isLow(hexValue(text, i + 8));
            if (paired) {
                i += 12;
                continue;
            }
            if (isHigh(value) || isLow(value))
                replace(i, 6, u"\\uFFFD");
            i += 6;
            continue;
        }
        if (unit.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            i += 2;
            continue;
        }
        if (unit.isSurrogate())
            replace(i, 1, u"\uFFFD");
        ++i;
    }
    return result.isNull() ? text : result;
}

} // namespace

std::optional<WebViewNavigationMessage> parseWebViewNavigationMessage(const QString& raw)
{
    const QString text = withoutLoneSurrogates(raw);
    // Only the top-level members matter; anything nested is dropped while parsing, so a
    // deeply nested message costs no more than a flat one.
    const json::parser_callback_t flat = [](int depth, json::parse_event_t event, json&) {
        // The outermost value starts at depth 0 and is kept; an object or array that starts inside
        // it has depth 1 or more and is discarded.
        return !(depth >= 1
            && (event == json::parse_event_t::object_start
                || event == json::parse_event_t::array_start));
    };
    // With the last argument false, malformed JSON gives a discarded value instead of an
    // exception.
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
        // Both flags are needed, so a message with only one of them does not change half of the
        // scroll state.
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
        // Whole numbers are accepted too: 2 is read as 2.0.
        const double value = zoom->get<double>();
        if (!std::isfinite(value) || value <= 0)
            return std::nullopt;
        return PinchZoom {value};
    }
    if (name == "text") {
        const auto version = integer(
            message, "version", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        const json* body = member(message, "text");
        if (!version || !body || !body->is_string())
            return std::nullopt;
        Text result {static_cast<int>(*version),
            QString::fromStdString(body->get_ref<const std::string&>())};
        // One of the two keys is enough to treat the text as a part, so a message that has lost
        // the other is refused instead of passing for a whole text. With neither key, the defaults
        // stand: part 0 of 1.
        const bool inParts = member(message, "part") || member(message, "parts");
        if (inParts) {
            const auto parts = integer(message, "parts", 1, Text::maxParts);
            // The upper limit follows from the number of parts: with "parts" 3, "part" may be 0, 1
            // or 2. The fallback only supplies a limit when "parts" is unusable, and the message
            // is then refused below.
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
