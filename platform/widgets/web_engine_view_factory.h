#pragma once

#include "platform/web_view_factory.h"
#include "platform/widgets/platform_widgets_export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace veloran {

// Makes QWebEngineViews and keeps the id registry. Ids start at 1 and are never reused;
// an entry leaves the registry when its view is destroyed. GUI thread only.
//
// With a storage folder, views without a profile of their own share one persistent named
// profile kept in that folder (made with mode 0700 on first use); without one they use the
// engine's default profile. Either way the profile gets the embedded views' restrictions.
class VELORAN_PLATFORM_WIDGETS_EXPORT WebEngineViewFactory : public QObject, public WebViewFactory
{
    Q_OBJECT

public:
    static constexpr const char* profileName = "veloran";

    explicit WebEngineViewFactory(QObject* parent = nullptr);
    explicit WebEngineViewFactory(QString storageFolder, QObject* parent = nullptr);
    ~WebEngineViewFactory() override;

    // The support folder's web-view subfolder: "<GenericDataLocation>/<id>/webview".
    static QString defaultStorageFolder();

    QWebEngineView* createWebView(QWidget* parent, QWebEngineProfile* profile = nullptr) override;
    qint64 webViewId(const QWebEngineView* view) const override;
    qint64 webViewIdOfPage(const QWebEnginePage* page) const override;
    QWebEngineView* lookup(qint64 webViewId) const override;

    // The profile views get by default (made on first use).
    QWebEngineProfile* profile();

private:
    QString m_storageFolder;
    QPointer<QWebEngineProfile> m_profile;
    qint64 m_lastId = 0;
    QHash<qint64, QPointer<QWebEngineView>> m_views;
};

} // namespace veloran
