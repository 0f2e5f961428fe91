/*
 * Sends setCovered calls over a messenger pair and checks the flag the channel holds after each.
 * One channel serves the whole table, so the order of the rows matters: a row with true precedes
 * each bad argument, which passes only if it really turns the flag back to false.
 */
#include "host/channels/web_view_channel_test_support.h"
#include "host/channels/web_view_cover_channel.h"

using namespace veloran;
using namespace veloran::test;

TEST(WebViewCoverChannel, CoveredOnlyByATrueBool)
{
    HostChannelEnds ends(WebViewCoverChannel::channelName);
    WebViewCoverChannel channel;
    channel.registerWith(ends.hostEnd());
    const auto covered = [](const QCborValue& value) {
        QCborMap map;
        map.insert(QStringLiteral("covered"), value);
        return map;
    };
    struct Case
    {
        const char* name;
        QCborValue arguments;
        bool covered;
    };
    const Case cases[] = {
        {"true", covered(true), true},
        {"false", covered(false), false},
        {"true again", covered(true), true},
        {"missing", QCborMap(), false},
        {"again", covered(true), true},
        {"a number", covered(1), false},
        {"again", covered(true), true},
        {"no arguments", QCborValue(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MethodResult result = ends.call(QStringLiteral("setCovered"), c.arguments);
        EXPECT_TRUE(result.isSuccess());
        EXPECT_TRUE(result.value().isNull());
        EXPECT_EQ(channel.isCovered(), c.covered);
    }
    // An unknown method is refused even with good arguments. The last row left the flag false, so
    // a change made here would show.
    EXPECT_TRUE(ends.call(QStringLiteral("cover"), covered(true)).isNotImplemented());
    EXPECT_FALSE(channel.isCovered());
}
