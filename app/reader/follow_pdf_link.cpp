/*
 * Takes a tapped link to its target and publishes a document's outline, both as coroutines that
 * turn exceptions into log entries. A destination inside the document goes through the holder's
 * navigation, while an address must pass the scheme check before it reaches the opener handed in
 * by the caller. C++ forbids co_await in a catch handler, so the handlers keep at most the error
 * text and logging is awaited after them. Links and callables are taken by value, which keeps them
 * alive in the coroutine frame across suspensions; the holder is only referenced.
 */
#include "app/reader/follow_pdf_link.h"

#include "app/log/app_log_service.h"
#include "app/log/debug_print.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "engine/async.h"
#include "platform/url_opener.h"

#include <QPointer>

namespace veloran {

namespace {

// A failure to log is ignored: following a link never fails because of the log.
QCoro::Task<> logPageEntry(PdfPageLogFunction log, QString text)
{
    if (!log)
        co_return;
    try {
        auto writing = log(QStringLiteral("EmbeddedPdfViewPage: ") + text, QString());
        co_await std::move(writing);
    } catch (...) { }
}

bool isOpenableScheme(const QString& scheme)
{
    // Lowercasing makes "HTTP" pass like "http". A relative address has an empty scheme, matches
    // none of the three and is refused.
    const QString lower = scheme.toLower();
    return lower == QLatin1String("http") || lower == QLatin1String("https")
        || lower == QLatin1String("mailto");
}

} // namespace

namespace {

// Holds the opener until the desktop has answered.
QCoro::Task<bool> openConfirmed(std::shared_ptr<UrlOpener> opener, QUrl url)
{
    // The shared pointer is a parameter of a free coroutine, so the frame owns a copy; a coroutine
    // lambda's captures would die with the lambda, even mid-await.
    co_return co_await opener->openUrlConfirmed(url);
}

} // namespace

PdfLinkUrlOpener pdfLinkUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    if (!opener)
        return {};
    return [opener](QUrl url) { return openConfirmed(opener, std::move(url)); };
}

PdfPageLogFunction applicationPdfPageLog()
{
    return [](QString message, QString stack) {
        return AppLogService::instance().log(std::move(message), std::move(stack));
    };
}

QCoro::Task<> followPdfLink(PdfLink link, PdfViewerControllerHolding& holder,
    std::function<void()> onExternalLinkFailed, PdfLinkEnvironment environment)
{
    // Stays valid across every co_await because `environment` is a by-value parameter living in
    // this coroutine's frame.
    const PdfPageLogFunction& log = environment.log;
    if (link.dest) {
        QString failure;
        try {
            auto navigation = navigateToPdfDestinationKeepingZoom(holder, *link.dest);
            co_await std::move(navigation);
        } catch (...) {
            failure = describeException(std::current_exception());
        }
        if (!failure.isEmpty()) {
            auto logging = logPageEntry(log,
                QStringLiteral("unable to follow PDF link to page %1 (%2).")
                    .arg(link.dest->pageNumber)
                    .arg(failure));
            co_await std::move(logging);
        }
        // A destination wins over an address: a link carrying both never reaches the opener, even
        // when the navigation failed.
        co_return;
    }
    if (link.url.isEmpty())
        co_return;
    const QString address = link.url.toString();
    if (!isOpenableScheme(link.url.scheme())) {
        auto logging = logPageEntry(log,
            QStringLiteral("refused PDF link ") + address
                + QStringLiteral(" (unsupported scheme)."));
        co_await std::move(logging);
        if (onExternalLinkFailed)
            onExternalLinkFailed();
        co_return;
    }
    const PdfLinkUrlOpener& open = environment.openUrl;
    QString failure;
    try {
        bool opened = false;
        // With no opener `opened` stays false, so the link takes the same failure path as one that
        // no application accepted.
        if (open) {
            auto opening = open(link.url);
            opened = co_await std::move(opening);
        }
        if (opened)
            co_return;
        failure = QStringLiteral("no application opened it");
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    auto logging = logPageEntry(log,
        QStringLiteral("unable to open PDF link ") + address + QStringLiteral(" (") + failure
            + QStringLiteral(")."));
    co_await std::move(logging);
    if (onExternalLinkFailed)
        onExternalLinkFailed();
}

QCoro::Task<> loadPdfOutlineSafely(PdfViewerControllerHolding& holder,
    std::function<QCoro::Task<QList<PdfOutlineNode>>()> loadOutline, PdfPageLogFunction log)
{
    // The outline may arrive after the holder is gone (a holder that is not the run's own).
    const QPointer<PdfViewerControllerHolding> alive(&holder);
    QString failure;
    try {
        auto loading = loadOutline();
        QList<PdfOutlineNode> nodes = co_await std::move(loading);
        if (alive)
            holder.replaceOutline(std::move(nodes));
        co_return;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Publishing nullopt replaces an outline left in the holder; the holder is checked again since
    // the load may have suspended before throwing.
    if (alive)
        holder.replaceOutline(std::nullopt);
    if (!log)
        co_return;
    QString logFailure;
    try {
        auto logging = log(QStringLiteral("PDF outline unavailable: ") + failure, QString());
        co_await std::move(logging);
    } catch (...) {
        logFailure = describeException(std::current_exception());
    }
    // The log itself failed, so debug output is the last resort and the error ends here instead of
    // leaving the task.
    if (!logFailure.isEmpty())
        debugPrint(QStringLiteral("Unable to log PDF outline failure: ") + logFailure
            + QStringLiteral("\n"));
}

} // namespace veloran
