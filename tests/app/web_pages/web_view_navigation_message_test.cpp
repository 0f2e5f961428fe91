/*
 * Checks how parseWebViewNavigationMessage turns one JSON string into an optional message. A table
 * of short inputs covers the accepted and refused forms of each kind, and two separate tests cover
 * characters outside ASCII and extreme nesting. Every input goes through the same single call, and
 * the tests share no state, so they can run in any order. A refused input is expected to come back
 * as an empty optional.
 */
#include "app/web_pages/web_view_navigation_message.h"

#include <gtest/gtest.h>

using namespace veloran;
using namespace veloran::web_view_message;

namespace {

using Expected = std::optional<WebViewNavigationMessage>;

TEST(WebViewNavigationMessage, EachKindIsCheckedFieldByField)
{
    struct Case
    {
        const char* text;
        // Holding the optional itself lets a row give either a message such as Ready {} or
        // std::nullopt.
        Expected expected;
    };
    // Unknown extra fields are ignored and field order is free, but a missing or wrongly typed
    // required field refuses the whole message. Numbers are bounded too: 1e999 exceeds a double,
    // and version 4294967296 is 2^32, too big for 32 bits. part and parts come together or not at
    // all, with parts from 1 to 128 and part below parts: 127 of 128 passes, 2 of 2 does not. A
    // "stale" message gives the same result as "textChanged".
    const Case cases[] = {
        // ready
        {R"({"type":"ready"})", Ready {}},
        {R"({"type":"ready","extra":[1,{"a":2}]})", Ready {}},
        {R"({"type":"Ready"})", std::nullopt},
        {R"({"type":1})", std::nullopt},
        {R"({"kind":"ready"})", std::nullopt},
        // scroll
        {R"({"type":"scroll","atTop":false,"atEnd":true})", Scroll {false, true}},
        {R"({"atEnd":false,"type":"scroll","atTop":true,"more":1})", Scroll {true, false}},
        {R"({"type":"scroll","atTop":false})", std::nullopt},
        {R"({"type":"scroll","atTop":"false","atEnd":true})", std::nullopt},
        {R"({"type":"scroll","atTop":0,"atEnd":1})", std::nullopt},
        {R"({"type":"scroll","atTop":null,"atEnd":true})", std::nullopt},
        // zoomAllowed
        {R"({"type":"zoomAllowed","allowed":false})", ZoomAllowed {false}},
        {R"({"type":"zoomAllowed","allowed":"no"})", std::nullopt},
        {R"({"type":"zoomAllowed"})", std::nullopt},
        // pinchZoom
        {R"({"type":"pinchZoom","zoom":2})", PinchZoom {2.0}},
        {R"({"type":"pinchZoom","zoom":1.5})", PinchZoom {1.5}},
        {R"({"type":"pinchZoom","zoom":0})", std::nullopt},
        {R"({"type":"pinchZoom","zoom":-1})", std::nullopt},
        {R"({"type":"pinchZoom","zoom":"2"})", std::nullopt},
        {R"({"type":"pinchZoom","zoom":1e999})", std::nullopt},
        {R"({"type":"pinchZoom"})", std::nullopt},
        // text
        {R"({"type":"text","version":3,"text":"a\nb"})", Text {3, QStringLiteral("a\nb")}},
        {R"({"type":"text","version":-2,"text":""})", Text {-2, QString()}},
        {R"({"type":"text","version":3.5,"text":"a"})", std::nullopt},
        {R"({"type":"text","version":"3","text":"a"})", std::nullopt},
        {R"({"type":"text","version":4294967296,"text":"a"})", std::nullopt},
        {R"({"type":"text","version":3,"text":["a"]})", std::nullopt},
        {R"({"type":"text","text":"a"})", std::nullopt},
        {R"({"type":"text","version":3})", std::nullopt},
        // text in parts
        {R"({"type":"text","version":3,"text":"ab","part":0,"parts":2})", Text {3, "ab", 0, 2}},
        {R"({"type":"text","version":3,"text":"b","part":127,"parts":128})",
            Text {3, "b", 127, 128}},
        {R"({"type":"text","version":3,"text":"a","part":0,"parts":1})", Text {3, "a", 0, 1}},
        {R"({"type":"text","version":3,"text":"a","part":2,"parts":2})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":-1,"parts":2})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":0,"parts":0})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":0,"parts":129})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":0,"parts":18446744073709551615})",
            std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":0})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","parts":2})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":"0","parts":2})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":0,"parts":2.0})", std::nullopt},
        {R"({"type":"text","version":3,"text":"a","part":null,"parts":2})", std::nullopt},
        // textChanged and stale
        {R"({"type":"textChanged"})", TextChanged {}},
        {R"({"type":"stale","why":"anything"})", TextChanged {}},
        // not messages at all
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"(["ready"])", std::nullopt},
        {R"("ready")", std::nullopt},
        {R"({"type":"ready")", std::nullopt},
        {R"({"type":"ready"} trailing)", std::nullopt},
        {R"({"type":"unknown"})", std::nullopt},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed input tells which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(parseWebViewNavigationMessage(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(WebViewNavigationMessage, NonAsciiTextSurvivesAsUtf16)
{
    const QString text
        = QStringLiteral("{\"type\":\"text\",\"version\":1,\"text\":\"caf\u00E9 \U0001F3B5\"}");
    // The parentheses of Expected(...) also keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(parseWebViewNavigationMessage(text),
        Expected(Text {1, QStringLiteral("caf\u00E9 \U0001F3B5")}));
}

TEST(WebViewNavigationMessage, DeepNestingIsSkippedWithoutBeingBuilt)
{
    // A hundred thousand levels would overflow a recursive reader or builder.
    const int depth = 100000;
    // Brackets are balanced, 200000 characters in all, so depth is the one thing that is unusual
    // about this input.
    const QString nested = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    EXPECT_EQ(parseWebViewNavigationMessage(
                  QStringLiteral("{\"type\":\"ready\",\"junk\":") + nested + QLatin1Char('}')),
        Expected(Ready {}));
    // Here the same nesting is the top-level value: valid JSON, but an array and not an object, so
    // it is refused like ["ready"] in the table.
    EXPECT_EQ(parseWebViewNavigationMessage(nested), std::nullopt);
}

} // namespace
