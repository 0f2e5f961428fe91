/*
 * Makes web views and numbers them, so that a view can be found by its id while it lives.
 * createWebView() enters the view in m_views, which both lookups read, and the view's destruction
 * takes the entry out.
 */
#include "platform/web_engine_view_factory.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace veloran {

WebEngineViewFactory::~WebEngineViewFactory() = default;

QWebEngineView* WebEngineViewFactory::createWebView(QWidget* parent, QWebEngineProfile* profile)
{
    auto* view = new QWebEngineView(parent);
    if (profile)
        view->setPage(new QWebEnginePage(profile, view));
    // The counter only rises, so an id kept after its view has gone does not find a newer one.
    const qint64 id = ++m_lastId;
    m_views.insert(id, view);
    // Removal goes by the captured id; with the factory as context, the connection ends if the
    // factory goes first.
    connect(view, &QObject::destroyed, this, [this, id] { m_views.remove(id); });
    return view;
}

qint64 WebEngineViewFactory::webViewId(const QWebEngineView* view) const
{
    if (!view)
        return 0;
    for (auto it = m_views.cbegin(); it != m_views.cend(); ++it) {
        if (it.value() == view)
            return it.key();
    }
    return 0;
}

QWebEngineView* WebEngineViewFactory::lookup(qint64 webViewId) const
{
    // An unknown id yields a default entry, hence null.
    return m_views.value(webViewId).data();
}

} // namespace veloran
