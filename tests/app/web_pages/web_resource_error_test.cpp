/*
 * Checks how a finished load becomes an error and how that error becomes a text to read.
 * webResourceErrorFor() turns the engine's outcome into an optional error, from its status, domain
 * and code; webResourceErrorDescription() turns an optional error into a sentence, with a fallback
 * when there is none. Each is tested with a table of cases, and the two tests share no state.
 */
#include "app/web_pages/web_resource_error.h"

#include <gtest/gtest.h>

using namespace veloran;

namespace {

using Status = WebLoadOutcome::Status;
using Domain = WebLoadOutcome::Domain;
using Type = WebResourceErrorType;

// Gives every failed outcome the same address, so that the test can check that the error carries
// it over. An errorString left out stays empty, which the case of the internal failure without
// text relies on.
WebLoadOutcome failed(Domain domain, int code, QString errorString = {})
{
    WebLoadOutcome outcome;
    outcome.status = Status::failed;
    outcome.domain = domain;
    outcome.code = code;
    outcome.errorString = std::move(errorString);
    outcome.url = QUrl(QStringLiteral("https://lumenhall.example/community"));
    return outcome;
}

} // namespace

TEST(WebResourceError, EngineOutcomesMapOntoThePagesCases)
{
    struct Case
    {
        const char* name;
        WebLoadOutcome outcome;
        std::optional<Type> type; // none: the load counts as finished
        // Compared only when it is not empty, so a case that checks no wording, such as a
        // cancelled load, leaves it blank.
        QString description;
    };
    // Left as constructed: the success case relies on the default status counting as a finished
    // load.
    WebLoadOutcome succeeded;
    WebLoadOutcome stopped;
    stopped.status = Status::stopped;
    const Case cases[] = {
        {"success", succeeded, std::nullopt, {}},
        {"stopped by a newer load", stopped, Type::cancelled, {}},
        {"aborted", failed(Domain::internal, -3), Type::cancelled, {}},
        {"HTTP 404 shows the server's page", failed(Domain::http, 404), std::nullopt, {}},
        {"refused port", failed(Domain::connection, -102), Type::connection,
            QStringLiteral("Could not connect to the server.")},
        {"unknown host", failed(Domain::dns, -105), Type::connection,
            QStringLiteral("A server with the specified hostname could not be found.")},
        {"offline", failed(Domain::connection, -106), Type::connection,
            QStringLiteral("The Internet connection appears to be offline.")},
        {"timed out", failed(Domain::connection, -118), Type::connection,
            QStringLiteral("The request timed out.")},
        {"untrusted certificate", failed(Domain::certificate, -202), Type::failedSslHandshake,
            QStringLiteral("The certificate for this server is invalid.")},
        {"certificate code outside its domain", failed(Domain::connection, -201),
            Type::failedSslHandshake,
            QStringLiteral("The certificate for this server is invalid.")},
        {"TLS protocol failure", failed(Domain::connection, -107), Type::failedSslHandshake,
            QStringLiteral(
                "An SSL error has occurred and a secure connection to the server cannot be made.")},
        {"cipher mismatch", failed(Domain::connection, -113), Type::failedSslHandshake,
            QStringLiteral(
                "An SSL error has occurred and a secure connection to the server cannot be made.")},
        {"other connection failure keeps the engine's text",
            failed(Domain::connection, -324, QStringLiteral("net::ERR_EMPTY_RESPONSE")),
            Type::connection, QStringLiteral("net::ERR_EMPTY_RESPONSE")},
        {"internal failure without text", failed(Domain::internal, -1), Type::other,
            QStringLiteral("The page could not be loaded.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WebResourceError> error = webResourceErrorFor(c.outcome);
        // Has to stop the test on a mismatch, because the lines below read c.type, which may be
        // empty.
        ASSERT_EQ(error.has_value(), c.type.has_value());
        if (!error)
            continue;
        EXPECT_EQ(error->type, *c.type);
        // The engine's code is kept even where it decides the type: -201 in the connection domain
        // becomes failedSslHandshake and still reports -201.
        EXPECT_EQ(error->code, c.outcome.code);
        EXPECT_EQ(error->url, c.outcome.url);
        EXPECT_TRUE(error->isForMainFrame);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error->description, c.description);
        }
    }
}

TEST(WebResourceError, DescriptionAddsTheDateAndTimeHintForHandshakeFailuresOnly)
{
    // Written out here and not taken from webResourceDateAndTimeHint(), so a change of the wording
    // fails the test.
    const QString hint = QStringLiteral(
        "Check that the date and time of this device are correct. On a public Wi-Fi network, "
        "you may need to sign in to the network first.");
    // The description is the same for all errors, so the expected texts differ only in whether the
    // hint follows it.
    const auto error = [](int code, Type type) {
        WebResourceError made;
        made.code = code;
        made.type = type;
        made.description = QStringLiteral("Failed.");
        return made;
    };
    struct Case
    {
        const char* name;
        std::optional<WebResourceError> error;
        QString expected;
    };
    // The codes mark out a range that includes both ends: -1200 and -1204 get the hint although
    // their type is other, and -1199 and -1205, one step outside, do not. The handshake type gets
    // it with a code far from that range, -202.
    const Case cases[] = {
        {"no error: the entry's text", std::nullopt, QStringLiteral("Fallback.")},
        {"code -1202", error(-1202, Type::other), QStringLiteral("Failed. ") + hint},
        {"code -1200", error(-1200, Type::other), QStringLiteral("Failed. ") + hint},
        {"code -1204", error(-1204, Type::other), QStringLiteral("Failed. ") + hint},
        {"code -1199", error(-1199, Type::other), QStringLiteral("Failed.")},
        {"code -1205", error(-1205, Type::other), QStringLiteral("Failed.")},
        {"handshake type", error(-202, Type::failedSslHandshake),
            QStringLiteral("Failed. ") + hint},
        {"connection", error(-102, Type::connection), QStringLiteral("Failed.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fallback is passed in every case but appears only when there is no error, and then
        // without the hint.
        EXPECT_EQ(webResourceErrorDescription(c.error, QStringLiteral("Fallback.")), c.expected);
    }
    EXPECT_EQ(webResourceDateAndTimeHint(), hint);
}
