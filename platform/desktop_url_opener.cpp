#include "platform/desktop_url_opener.h"

#include <QDesktopServices>
#include <QStringList>

namespace veloran {

namespace {

bool isAttachmentParameter(const QString& name)
{
    return name.compare(QLatin1String("attach"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("attachment"), Qt::CaseInsensitive) == 0;
}

QUrl withoutAttachments(const QUrl& url)
{
    if (!url.hasQuery())
        return url;
    // Works on the encoded text so that the kept parameters reach the mail client unchanged.
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const QString name = item.section(QLatin1Char('='), 0, 0);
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

} // namespace

DesktopUrlOpener::DesktopUrlOpener(UrlHandler handler)
    : m_handler(std::move(handler))
{ }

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
