/*
 * Filters URLs and passes those that survive to a handler. Both ways of opening go through
 * sanitized first: openUrl then gives the handler's immediate answer, while openUrlConfirmed
 * awaits a program's outcome, or falls back to openUrl when it was given no such handler. A
 * refused URL is logged and answered with false before a handler sees it. The program path is
 * built by programHandler, whose callable starts one runOpener coroutine per URL.
 */
#include "platform/desktop_url_opener.h"

#include "platform/xdg_mail_composer.h"

#include <QDesktopServices>
#include <QStringList>

namespace veloran {

namespace {

bool isAttachmentParameter(const QString& name)
{
    return name.compare(QLatin1String("attach"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("attachment"), Qt::CaseInsensitive) == 0;
}

// Drops the attachment parameters and keeps the others in their order: the query
// "subject=Hi&ATTACH=x&body=Yo" becomes "subject=Hi&body=Yo".
QUrl withoutAttachments(const QUrl& url)
{
    if (!url.hasQuery())
        return url;
    // Works on the encoded text so that the kept parameters reach the mail client unchanged.
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const QString name = item.section(QLatin1Char('='), 0, 0);
        // The name is decoded before the comparison, so "%61ttach=x" is recognised as "attach" and
        // dropped too.
        if (!isAttachmentParameter(QUrl::fromPercentEncoding(name.toLatin1())))
            kept.append(item);
    }
    QUrl result = url;
    if (kept.isEmpty())
        result.setQuery(QString());
    else
        result.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return result;
}

void reportUnopened(const QString& program, const QUrl& url, const ProcessOutcome& outcome)
{
    const QString reason = outcome.started
        ? QStringLiteral("status %1").arg(outcome.exitCode)
        : QStringLiteral("could not start: ") + outcome.errorOutput;
    // toDisplayString leaves a password in the URL out of the log.
    qWarning("URL opener: %s did not open \"%s\" (%s)", qUtf8Printable(program),
        qUtf8Printable(url.toDisplayString()), qUtf8Printable(reason));
}

// A coroutine of its own (not a capturing lambda's body): it keeps what it needs.
QCoro::Task<bool> runOpener(XdgMailComposer::ProcessRunner run, QString program, QUrl url)
{
    // Named first: GCC 12 miscompiles a braced list inside an awaited expression.
    const QStringList arguments {url.toString(QUrl::FullyEncoded)};
    auto running = run(program, arguments);
    const ProcessOutcome outcome = co_await std::move(running);
    // A program still running after the grace period has no exit status yet, so the status counts
    // only once it has finished: ended with 3 is not taken, still running is.
    const bool taken = outcome.started && (!outcome.finished || outcome.exitCode == 0);
    if (!taken)
        reportUnopened(program, url, outcome);
    co_return taken;
}

} // namespace

DesktopUrlOpener::DesktopUrlOpener()
    : DesktopUrlOpener(
        desktopHandler(), programHandler(QStringLiteral("xdg-open"), std::chrono::seconds(5)))
{ }

// The handler must be callable, since openUrl calls it without checking; the second one may be
// empty.
DesktopUrlOpener::DesktopUrlOpener(UrlHandler handler, ConfirmedUrlHandler confirmed)
    : m_handler(std::move(handler))
    , m_confirmed(std::move(confirmed))
{ }

QCoro::Task<bool> DesktopUrlOpener::openUrlConfirmed(const QUrl& url)
{
    if (!m_confirmed)
        co_return openUrl(url);
    // Everything needed from the reference is taken before the co_await, because the caller's URL
    // may be gone when the coroutine resumes.
    const QUrl allowed = sanitized(url);
    if (allowed.isEmpty()) {
        qWarning("URL opener: refused \"%s\"", qUtf8Printable(url.toDisplayString()));
        co_return false;
    }
    // Copied: the opener may go while the program runs.
    const ConfirmedUrlHandler confirmed = m_confirmed;
    co_return co_await confirmed(allowed);
}

// The returned callable holds its own copies of the program name and the runner, so it does not
// depend on the opener that uses it.
DesktopUrlOpener::ConfirmedUrlHandler DesktopUrlOpener::programHandler(
    QString program, std::chrono::milliseconds grace)
{
    const XdgMailComposer::ProcessRunner run = XdgMailComposer::processRunner(grace);
    return [program, run](QUrl url) { return runOpener(run, program, std::move(url)); };
}

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    const QUrl allowed = sanitized(url);
    if (allowed.isEmpty()) {
        qWarning("URL opener: refused \"%s\"", qUtf8Printable(url.toDisplayString()));
        return false;
    }
    return m_handler(allowed);
}

QUrl DesktopUrlOpener::sanitized(const QUrl& url)
{
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("mailto"))
        return withoutAttachments(url);
    return {};
}

DesktopUrlOpener::UrlHandler DesktopUrlOpener::desktopHandler()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

} // namespace veloran
