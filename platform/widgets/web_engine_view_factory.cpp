#include "platform/widgets/web_engine_view_factory.h"

#include "platform/web_engine_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace veloran {

namespace {

// Without it the engine gives every page a renderer process of its own (about 75 MB each),
// though the embedded pages come from a few sites and show one at a time (hidden pages are
// throttled and their media paused). The engine reads its flags once, when it starts with
// the first profile.
void shareOneRendererPerSite()
{
    static const QByteArray flag = QByteArrayLiteral("--process-per-site");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

} // namespace

WebEngineViewFactory::WebEngineViewFactory(QObject* parent)
    : QObject(parent)
{ }

WebEngineViewFactory::WebEngineViewFactory(QString storageFolder, QObject* parent)
    : QObject(parent)
    , m_storageFolder(std::move(storageFolder))
{ }

WebEngineViewFactory::~WebEngineViewFactory()
{
    if (!m_profile)
        return;
    // A profile must outlive its pages: while views remain it goes with the application.
    for (const QPointer<QWebEngineView>& view : std::as_const(m_views)) {
        if (view) {
            m_profile->setParent(QCoreApplication::instance());
            return;
        }
    }
    delete m_profile.data();
}

QString WebEngineViewFactory::defaultStorageFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("com.corvessa.veloran/webview"));
}

QWebEngineProfile* WebEngineViewFactory::profile()
{
    if (m_profile)
        return m_profile;
    shareOneRendererPerSite();
    if (m_storageFolder.isEmpty()) {
        QWebEngineProfile* standard = QWebEngineProfile::defaultProfile();
        WebEnginePage::harden(standard);
        return standard;
    }
    // Cookies and site storage are the user's own: nobody else on the machine reads them.
    QDir().mkpath(m_storageFolder);
    QFile::setPermissions(m_storageFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_profile = new QWebEngineProfile(QString::fromLatin1(profileName), this);
    m_profile->setPersistentStoragePath(m_storageFolder);
    m_profile->setCachePath(QDir(m_storageFolder).filePath(QStringLiteral("cache")));
    WebEnginePage::harden(m_profile);
    return m_profile;
}

QWebEngineView* WebEngineViewFactory::createWebView(QWidget* parent, QWebEngineProfile* profile)
{
    auto* view = new QWebEngineView(parent);
    view->setPage(new WebEnginePage(profile ? profile : this->profile(), view));
    const qint64 id = ++m_lastId;
    m_views.insert(id, view);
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

qint64 WebEngineViewFactory::webViewIdOfPage(const QWebEnginePage* page) const
{
    return page ? webViewId(QWebEngineView::forPage(page)) : 0;
}

QWebEngineView* WebEngineViewFactory::lookup(qint64 webViewId) const
{
    return m_views.value(webViewId).data();
}

} // namespace veloran
