#pragma once

#include "platform/platform_export.h"

#include <QWebEnginePage>

class QWebEngineProfile;

namespace veloran {

// The page of every embedded web view: the page keeps to its own view. A request for a new
// window loads an http(s) address in this page and drops anything else; permission requests
// are refused; the page's console messages go nowhere (they are the site's, not ours).
class VELORAN_PLATFORM_EXPORT WebEnginePage : public QWebEnginePage
{
    Q_OBJECT

public:
    WebEnginePage(QWebEngineProfile* profile, QObject* parent);
    ~WebEnginePage() override;

    // Settings and handlers every profile of embedded views gets: no error pages of the
    // engine's own, unknown URL schemes refused, downloads cancelled. Once per profile.
    static void harden(QWebEngineProfile* profile);

    static bool isWebUrl(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
        int lineNumber, const QString& sourceId) override;
};

} // namespace veloran
