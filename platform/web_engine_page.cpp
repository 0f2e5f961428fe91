#include "platform/web_engine_page.h"

#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace veloran {

namespace {

const char hardenedProperty[] = "veloranHardened";

// Stands in for a new window until its first navigation, which it hands to the page that
// asked for the window (web addresses only), then goes.
class NewWindowPage : public QWebEnginePage
{
public:
    NewWindowPage(QWebEnginePage* opener)
        : QWebEnginePage(opener->profile(), opener)
        , m_opener(opener)
    { }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || m_handled)
            return false;
        m_handled = true;
        if (m_opener && WebEnginePage::isWebUrl(url))
            m_opener->load(url);
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_opener;
    bool m_handled = false;
};

} // namespace

WebEnginePage::WebEnginePage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    harden(this->profile());
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl& origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

WebEnginePage::~WebEnginePage() = default;

void WebEnginePage::harden(QWebEngineProfile* profile)
{
    if (!profile || profile->property(hardenedProperty).toBool())
        return;
    profile->setProperty(hardenedProperty, true);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
        [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

bool WebEnginePage::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType)
{
    return new NewWindowPage(this);
}

void WebEnginePage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{ }

} // namespace veloran
