#include "platform/xdg_mail_composer.h"

#include "engine/async.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <qcoro/qcoroprocess.h>

namespace veloran {

namespace {

const QString xdgEmailProgram = QStringLiteral("xdg-email");

QCoro::Task<ProcessOutcome> runProcess(QString program, QStringList arguments,
                                       std::chrono::milliseconds grace)
{
    // Parented to the application so that a program still running at exit is cleaned up.
    QPointer<QProcess> process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());

    ProcessOutcome outcome;
    outcome.started = co_await qCoro(process.data()).start(program, arguments, QIODevice::ReadOnly);
    if (!process)
        co_return outcome;
    if (!outcome.started) {
        outcome.errorOutput = process->errorString();
        process->deleteLater();
        co_return outcome;
    }
    outcome.finished = co_await qCoro(process.data()).waitForFinished(grace);
    if (!process)
        co_return outcome;
    outcome.errorOutput = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    if (outcome.finished) {
        outcome.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        process->deleteLater();
    } else {
        // A client that stays in the foreground keeps running; drain what it prints.
        QProcess* running = process.data();
        QObject::connect(running, &QProcess::readyReadStandardError, running,
                         [running] { running->readAllStandardError(); });
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    }
    co_return outcome;
}

QString describe(const ProcessOutcome& outcome)
{
    if (!outcome.started)
        return QStringLiteral("could not start (%1)").arg(outcome.errorOutput);
    QString text = outcome.exitCode >= 0 ? QStringLiteral("exited with code %1").arg(outcome.exitCode)
                                         : QStringLiteral("crashed");
    if (!outcome.errorOutput.isEmpty())
        text += QStringLiteral(": ") + outcome.errorOutput;
    return text;
}

} // namespace

XdgMailComposer::XdgMailComposer()
    : XdgMailComposer(processRunner(std::chrono::seconds(5)), desktopUrlHandler())
{
}

XdgMailComposer::XdgMailComposer(ProcessRunner runner, UrlHandler openUrl)
    : m_runner(std::move(runner))
    , m_openUrl(std::move(openUrl))
{
}

QCoro::Task<bool> XdgMailComposer::compose(MailDraft draft)
{
    // The runner and handler are copied into the task so it never reads this object after
    // a suspension.
    return composeWith(m_runner, m_openUrl, std::move(draft));
}

QCoro::Task<bool> XdgMailComposer::composeWith(ProcessRunner runner, UrlHandler openUrl,
                                               MailDraft draft)
{
    ProcessOutcome outcome;
    try {
        outcome = co_await runner(xdgEmailProgram, xdgEmailArguments(draft));
    } catch (...) {
        outcome.errorOutput = describeException(std::current_exception());
    }
    if (outcome.started && (!outcome.finished || outcome.exitCode == 0))
        co_return true;
    qWarning("Mail composer: xdg-email %s", qUtf8Printable(describe(outcome)));

    if (!draft.attachmentPaths.isEmpty())
        co_return false;
    if (openUrl(mailtoUrl(draft)))
        co_return true;
    qWarning("Mail composer: no application took the mailto: URL");
    co_return false;
}

QStringList XdgMailComposer::xdgEmailArguments(const MailDraft& draft)
{
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject,
                          QStringLiteral("--body"), draft.body};
    for (const QString& path : draft.attachmentPaths)
        arguments << QStringLiteral("--attach") << path;
    arguments << draft.recipient;
    return arguments;
}

QUrl XdgMailComposer::mailtoUrl(const MailDraft& draft)
{
    // Mail clients expect CRLF line breaks in a mailto: body; encode everything outside the
    // unreserved set so "&", "+" and "=" in the texts stay literal.
    QString body = draft.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(draft.subject)
        + "&body=" + QUrl::toPercentEncoding(body);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(draft.recipient);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

XdgMailComposer::ProcessRunner XdgMailComposer::processRunner(std::chrono::milliseconds grace)
{
    return [grace](QString program, QStringList arguments) {
        return runProcess(std::move(program), std::move(arguments), grace);
    };
}

XdgMailComposer::UrlHandler XdgMailComposer::desktopUrlHandler()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace veloran
