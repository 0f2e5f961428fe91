/*
 * Hands a mail draft to the desktop and reports whether a program took it, which does not mean
 * that the mail was sent. A draft goes to the process runner as an argument list, the runner's
 * outcome is judged, and a failed attempt may go on to the URL handler as a mailto: address. Both
 * the runner and the handler are plain functions given at construction, so either can be replaced.
 * The default runner turns the signals of a QProcess and a timer into a single awaited result.
 */
#include "platform/xdg_mail_composer.h"

#include "engine/async.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QPromise>
#include <QTimer>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <utility>

namespace veloran {

namespace {

const QString xdgEmailProgram = QStringLiteral("xdg-email");

// Takes its parameters by value because they must survive the suspension. A program that cannot
// start or that crashes is reported through the outcome, not by an exception.
QCoro::Task<ProcessOutcome> runProcess(
    QString program, QStringList arguments, std::chrono::milliseconds grace)
{
    // Parented to the application so that a program still running at exit is cleaned up.
    auto* process = new QProcess(QCoreApplication::instance());
    // With null input the program cannot wait for typing; its standard output is dropped, and just
    // the error output is kept for the log.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());

    // The first of "could not start", "ended" and "still running after the grace period"
    // decides the outcome.
    struct Pending
    {
        QPromise<ProcessOutcome> promise;
        bool settled = false;
    };
    // Shared by the callbacks, because the process can end long after the grace period has settled
    // the outcome and this coroutine has finished.
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    const auto settle = [pending](ProcessOutcome outcome) {
        // exchange() sets the flag and returns its old value, so the first caller passes and later
        // ones leave. When a program ends after the timeout, its late outcome must not go into a
        // promise that is already finished.
        if (std::exchange(pending->settled, true))
            return;
        pending->promise.addResult(std::move(outcome));
        pending->promise.finish();
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, settle](QProcess::ProcessError error) {
            // A crash is reported here too, but finished() follows it and settles with the error
            // output, so this handler takes the failed start alone.
            if (error == QProcess::FailedToStart)
                settle({false, false, -1, process->errorString()});
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, settle](int exitCode, QProcess::ExitStatus status) {
            // An exit code has no meaning after a crash, so -1 is stored, which describe() turns
            // into "crashed".
            settle({true, true, status == QProcess::NormalExit ? exitCode : -1,
                QString::fromLocal8Bit(process->readAllStandardError()).trimmed()});
        });
    // With the process as its context, the timer does nothing once the process has been deleted.
    QTimer::singleShot(grace, process, [settle] { settle({true, false, -1, {}}); });

    const QFuture<ProcessOutcome> future = pending->promise.future();
    // Started after the handlers are connected, so a failure reported from within start() is not
    // missed.
    process->start(program, arguments, QIODevice::ReadOnly);
    const ProcessOutcome outcome = co_await future;

    // A program that never started sends no finished(), so its process object has to be released
    // here as well.
    if (outcome.finished || !outcome.started) {
        process->deleteLater();
    } else {
        // A client that stays in the foreground keeps running; drain what it prints.
        QObject::connect(process, &QProcess::readyReadStandardError, process,
            [process] { process->readAllStandardError(); });
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    co_return outcome;
}

// Words for the log: exit code 2 with the error output "no file" gives "exited with code 2: no
// file".
QString describe(const ProcessOutcome& outcome)
{
    if (!outcome.started)
        return QStringLiteral("could not start (%1)").arg(outcome.errorOutput);
    QString text = outcome.exitCode >= 0
        ? QStringLiteral("exited with code %1").arg(outcome.exitCode)
        : QStringLiteral("crashed");
    if (!outcome.errorOutput.isEmpty())
        text += QStringLiteral(": ") + outcome.errorOutput;
    return text;
}

} // namespace

XdgMailComposer::XdgMailComposer()
    : XdgMailComposer(processRunner(std::chrono::seconds(5)), desktopUrlHandler())
{ }

XdgMailComposer::XdgMailComposer(ProcessRunner runner, UrlHandler openUrl)
    : m_runner(std::move(runner))
    , m_openUrl(std::move(openUrl))
{ }

QCoro::Task<bool> XdgMailComposer::compose(MailDraft draft)
{
    // The runner and handler are copied into the task so it never reads this object after
    // a suspension.
    return composeWith(m_runner, m_openUrl, std::move(draft));
}

QCoro::Task<bool> XdgMailComposer::composeWith(
    ProcessRunner runner, UrlHandler openUrl, MailDraft draft)
{
    // The defaults say "not started", so an exception from the runner ends up in the failure path
    // below with its text as the error output.
    ProcessOutcome outcome;
    try {
        outcome = co_await runner(xdgEmailProgram, xdgEmailArguments(draft));
    } catch (...) {
        outcome.errorOutput = describeException(std::current_exception());
    }
    // A program still running has exit code -1, so `finished` is tested before the code: a client
    // that stays in the foreground counts as success.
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
    // Each value is a list item of its own, so spaces and quotes need no escaping. Two files a and
    // b give --attach a --attach b, with the recipient last.
    QStringList arguments {QStringLiteral("--utf8"), QStringLiteral("--subject"), draft.subject,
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
    // Existing CRLF pairs are reduced to LF first; otherwise the next line would turn them into CR
    // CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The subject "A & B" becomes subject=A%20%26%20B, so its "&" cannot start a new field.
    const QByteArray query = "subject=" + QUrl::toPercentEncoding(draft.subject)
        + "&body=" + QUrl::toPercentEncoding(body);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(draft.recipient);
    // The query is already encoded, and strict mode takes it as it stands.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

XdgMailComposer::ProcessRunner XdgMailComposer::processRunner(std::chrono::milliseconds grace)
{
    // The lambda is not a coroutine itself: it passes everything by value to runProcess, so the
    // task does not depend on the lambda's captures staying alive.
    return [grace](QString program, QStringList arguments) {
        return runProcess(std::move(program), std::move(arguments), grace);
    };
}

XdgMailComposer::UrlHandler XdgMailComposer::desktopUrlHandler()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace veloran
