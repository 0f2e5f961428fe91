#pragma once

#include "platform/platform_export.h"
#include "platform/web_view_factory.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace veloran {

// Makes QWebEngineViews and keeps the id registry. Ids start at 1 and are never reused;
// an entry leaves the registry when its view is destroyed. GUI thread only.
class VELORAN_PLATFORM_EXPORT WebEngineViewFactory : public QObject, public WebViewFactory
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~WebEngineViewFactory() override;

    QWebEngineView* createWebView(QWidget* parent, QWebEngineProfile* profile = nullptr) override;
    qint64 webViewId(const QWebEngineView* view) const override;
    QWebEngineView* lookup(qint64 webViewId) const override;

private:
    qint64 m_lastId = 0;
    QHash<qint64, QPointer<QWebEngineView>> m_views;
};

} // namespace veloran
