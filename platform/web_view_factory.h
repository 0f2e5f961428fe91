#pragma once

#include "platform/platform_export.h"

#include <QtGlobal>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace veloran {

// Creates the embedded web views and names each by a `webViewId` that stays unique for the
// run (never reused), so the host can find a view again from the id alone.
class VELORAN_PLATFORM_EXPORT WebViewFactory
{
public:
    virtual ~WebViewFactory() = default;

    // The view is owned by `parent`. With a profile, its page is made in that profile.
    virtual QWebEngineView* createWebView(QWidget* parent, QWebEngineProfile* profile = nullptr)
        = 0;
    // 0 for a view this factory did not make.
    virtual qint64 webViewId(const QWebEngineView* view) const = 0;
    // The id of the view showing `page`; 0 for a page of no view this factory made.
    virtual qint64 webViewIdOfPage(const QWebEnginePage* page) const = 0;
    // Null once the view is gone.
    virtual QWebEngineView* lookup(qint64 webViewId) const = 0;
};

} // namespace veloran
