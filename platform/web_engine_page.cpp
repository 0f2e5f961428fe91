#include "platform/web_engine_page.h"

#include <QCoreApplication>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace veloran {

namespace {

const char hardenedProperty[] = "veloranHardened";

// The question the engine puts through javaScriptConfirm when a page asks to be kept (its
// "beforeunload"), in the words the engine uses.
QString leavePageQuestion()
{
    return QCoreApplication::translate("QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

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
    // The engine asks createWindow() for a page (none is made), then offers the request here
    // with its address. The new window's document goes with the request.
    connect(this, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            if (isWebUrl(url))
                load(url);
            else if (isOutsideAddress(url))
                emit outsideLinkRefused(url);
        });
}

WebEnginePage::~WebEnginePage() = default;

void WebEnginePage::harden(QWebEngineProfile* profile)
{
    if (!profile || profile->property(hardenedProperty).toBool())
        return;
    profile->setProperty(hardenedProperty, true);
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The engine asks acceptNavigationRequest() about a link to another program only when the
    // user followed it (a script's are dropped unasked); the page refuses every one and says so.
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    // As a browser's pop-up blocker does: a script opens a window only in answer to a user
    // action, so a loop of window.open() asks for no windows at all.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
        [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

bool WebEnginePage::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool WebEnginePage::isOutsideAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || scheme.isEmpty())
        return false;
    // The schemes the engine loads or runs itself, and those registered with it.
    static const QStringList engineSchemes {QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob"),
        QStringLiteral("file"), QStringLiteral("filesystem"), QStringLiteral("javascript"),
        QStringLiteral("view-source"), QStringLiteral("chrome"), QStringLiteral("chrome-error"),
        QStringLiteral("devtools"), QStringLiteral("qrc"), QStringLiteral("ws"),
        QStringLiteral("wss")};
    if (engineSchemes.contains(scheme))
        return false;
    return QWebEngineUrlScheme::schemeByName(scheme.toLatin1()).name().isEmpty();
}

bool WebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Accepted, the engine would start the desktop's handler for the address itself.
    if (isOutsideAddress(url)) {
        emit outsideLinkRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType)
{
    return nullptr;
}

void WebEnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString&)
{
    emit javaScriptDialogSuppressed(securityOrigin);
}

bool WebEnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& message)
{
    // Leaving the page goes ahead. A page's own confirm() in these very words gets the same
    // yes, which gives it nothing it could not do anyway.
    if (message == leavePageQuestion())
        return true;
    emit javaScriptDialogSuppressed(securityOrigin);
    return false;
}

bool WebEnginePage::javaScriptPrompt(
    const QUrl& securityOrigin, const QString&, const QString&, QString*)
{
    emit javaScriptDialogSuppressed(securityOrigin);
    return false;
}

void WebEnginePage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{ }

} // namespace veloran
