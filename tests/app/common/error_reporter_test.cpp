/*
 * Checks the process-wide hook for Qt messages and the process-wide error reporter, whose setters
 * both answer the one they replace. A Qt message goes from qWarning() or a sibling to the hook,
 * and on to the Qt handler installed earlier, here recordAndDrop(), which fills passedOn(). The
 * hook and the reporter set here capture locals by reference, so each test must put the previous
 * one back before it returns.
 */
#include "app/common/error_reporter.h"

#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QStringList>
#include <QtMessageHandler>
#include <functional>
#include <gtest/gtest.h>

namespace {

Q_LOGGING_CATEGORY(testCategory, "veloran.test")

QStringList& passedOn()
{
    // Static because a Qt message handler is a plain function pointer and cannot carry captured
    // state.
    static QStringList messages;
    return messages;
}

void recordAndDrop(QtMsgType, const QMessageLogContext&, const QString& text)
{
    passedOn().append(text);
}

// Installed before any test, so it is the Qt handler that the hook chain passes on to.
class QtHandlerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { qInstallMessageHandler(&recordAndDrop); }
};
// This initialiser runs before main() starts the tests, and googletest takes ownership of the
// environment.
const auto* const qtHandlerEnvironment
    = ::testing::AddGlobalTestEnvironment(new QtHandlerEnvironment);

TEST(QtMessageHook, SeesWarningsAndCriticalsThenPassesEveryMessageOn)
{
    QStringList hooked;
    const veloran::QtMessageHook before = veloran::setQtMessageHook(
        [&](const QString& description) { hooked.append(description); });
    // The list is shared by the whole process, so earlier messages must go before the order is
    // compared below.
    passedOn().clear();

    struct Case
    {
        std::function<void()> issue;
        QString hookedAs; // empty: the hook does not see it
    };
    const Case cases[] = {
        {[] { qDebug("chatter"); }, {}},
        {[] { qInfo("note"); }, {}},
        {[] { qWarning("low memory"); }, QStringLiteral("Qt warning: low memory")},
        {[] { qCritical("lost device"); }, QStringLiteral("Qt critical: lost device")},
        {[] { qCWarning(testCategory, "odd key"); },
            QStringLiteral("Qt warning [veloran.test]: odd key")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, whereas passedOn() keeps growing, so that all five messages can
        // be checked in order after the loop.
        hooked.clear();
        c.issue();
        EXPECT_EQ(hooked, c.hookedAs.isEmpty() ? QStringList {} : QStringList {c.hookedAs});
    }
    EXPECT_EQ(passedOn(),
        (QStringList {QStringLiteral("chatter"), QStringLiteral("note"),
            QStringLiteral("low memory"), QStringLiteral("lost device"),
            QStringLiteral("odd key")}));

    // Replacing the hook answers the one it replaces; an empty hook only passes messages on.
    const veloran::QtMessageHook ours = veloran::setQtMessageHook({});
    EXPECT_TRUE(static_cast<bool>(ours));
    hooked.clear();
    qWarning("unhooked");
    EXPECT_TRUE(hooked.isEmpty());
    EXPECT_EQ(passedOn().last(), QStringLiteral("unhooked"));
    veloran::setQtMessageHook(before);
}

TEST(ErrorReporter, ReplacingAnswersThePreviousReporter)
{
    QStringList reports;
    const veloran::ErrorReporter before = veloran::setErrorReporter(
        [&](const QString& error, const QString& stack) { reports.append(error + '|' + stack); });
    EXPECT_TRUE(static_cast<bool>(before));

    veloran::reportError(QStringLiteral("bad state"), QStringLiteral("#0 build"));
    EXPECT_EQ(reports, QStringList {QStringLiteral("bad state|#0 build")});

    // An empty reporter brings back the console reporter rather than dropping reports.
    const veloran::ErrorReporter ours = veloran::setErrorReporter({});
    EXPECT_TRUE(static_cast<bool>(ours));
    // Putting the first reporter back answers what the empty one became: a callable reporter,
    // which shows that the empty value was not simply stored.
    const veloran::ErrorReporter restored = veloran::setErrorReporter(before);
    EXPECT_TRUE(static_cast<bool>(restored));
}

} // namespace
