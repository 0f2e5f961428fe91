#pragma once

#include "platform/platform_export.h"

#include <QWebEnginePage>

class QWebEngineProfile;

namespace veloran {

// The page of every embedded web view: the page keeps to its own view. A request for a new
// window loads an http(s) address in this page and makes no page for anything else; permission
// requests are refused; the page's console messages go nowhere (they are the site's, not ours).
// Nothing a page does starts another program: a link to one (a mail or telephone address, an
// unknown scheme) that the user follows is refused and reported, one a script follows is
// dropped without a word.
// JavaScript dialogs are never shown: an alert returns at once, a confirm answers false, a
// prompt answers null, and leaving the page never asks.
class VELORAN_PLATFORM_EXPORT WebEnginePage : public QWebEnginePage
{
    Q_OBJECT

public:
    WebEnginePage(QWebEngineProfile* profile, QObject* parent);
    ~WebEnginePage() override;

    // Settings and handlers every profile of embedded views gets: no error pages of the
    // engine's own, unknown URL schemes left to the page to refuse (so every page of such a
    // profile must be a WebEnginePage), no pop-ups without a user action, downloads
    // cancelled. Once per profile.
    static void harden(QWebEngineProfile* profile);

    static bool isWebUrl(const QUrl& url);
    // An address the engine cannot show itself and would hand to another program.
    static bool isOutsideAddress(const QUrl& url);

signals:
    // The document asked for an alert, a confirm or a prompt, which was not shown.
    void javaScriptDialogSuppressed(const QUrl& securityOrigin);
    // The user followed a link to an outside address (in this page or a frame of it, or to a
    // new window); it was not opened.
    void outsideLinkRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
        const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
        int lineNumber, const QString& sourceId) override;
};

} // namespace veloran
