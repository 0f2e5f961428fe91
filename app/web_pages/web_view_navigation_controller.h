#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_page_text_parts.h"
#include "app/web_pages/web_search_pattern.h"
#include "app/web_pages/web_view_message_gate.h"
#include "app/web_pages/web_view_navigation_message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The application's half of the bridge to the page script of one embedded web page. It
// learns from the script's messages whether the script is ready, where the document is
// scrolled and how it may zoom, and it keeps the in-page search (query, page text,
// matches, current match), telling the script what to highlight. Messages come from an
// untrusted page: each is checked, and malformed ones change nothing.
//
// changed() follows every state change until dispose(). GUI thread only.
class VELORAN_APP_CORE_EXPORT WebViewNavigationController : public QObject
{
    Q_OBJECT

public:
    // Runs a script in the page's current document, without a result. Fails when it cannot.
    using RunJavaScript = std::function<QCoro::Task<>(QString script)>;
    using LoadScript = std::function<QCoro::Task<QString>()>;
    using Log = std::function<void(const QString& message, const QString& stackTrace)>;

    struct Options
    {
        LoadScript loadScript; // default: the bundled page script, read once per run
        Log log; // empty: no log lines
        WebViewMessageGate::Now now; // default: the steady clock
    };

    // The most match ranges one highlight call carries; more go in parts.
    static constexpr qsizetype highlightRangesPerCall = 10000;

    explicit WebViewNavigationController(
        RunJavaScript runJavaScript, Options options = {}, QObject* parent = nullptr);
    ~WebViewNavigationController() override;

    // The page script's text as bundled with the application; read on first use, kept for the
    // run; a failed read is not kept.
    static QCoro::Task<QString> loadBundledScript();
    // What pageFinished() runs: the options object, then the script.
    static QString injectionScript(const QString& pageScript);

    // One message text from the page's "VeloranNavigation" channel.
    void handleMessage(const QString& text);
    // A new document is loading: everything but the query is forgotten.
    void pageStarted();
    // Injects the page script into the current document; completes when that is done.
    QCoro::Task<> pageFinished();

    QCoro::Task<> scrollToEdge(bool end);
    QCoro::Task<> scrollPage(bool forward);

    void search(const QString& query);
    void goToMatch(int index);
    void goToNextMatch();
    void goToPreviousMatch();
    void clearSearch();

    void dispose();

    bool isDisposed() const { return m_isDisposed; }
    bool isReady() const { return m_isReady; }
    bool atTop() const { return m_atTop; }
    bool atEnd() const { return m_atEnd; }
    bool isZoomAllowed() const { return m_isZoomAllowed; }
    double pinchZoom() const { return m_pinchZoom; }
    const QString& query() const { return m_query; }
    const std::optional<QString>& pageText() const { return m_pageText; }
    int textVersion() const { return m_textVersion; }
    const QList<WebSearchMatch>& matches() const { return *m_matches; }
    std::optional<int> currentMatchIndex() const { return m_currentMatchIndex; }
    bool isLoadingText() const { return m_isLoadingText; }
    bool keepsScrollOnNextText() const { return m_keepsScrollOnNextText; }

signals:
    void changed();

private:
    using Matches = std::shared_ptr<const QList<WebSearchMatch>>;

    void handle(const WebViewNavigationMessage& message);
    void handleText(int version, const QString& text);
    void requestText();
    // The page's text cannot be read this time: the search stops waiting for it.
    void failTextRead(const QString& reason);
    void applySearch(bool scroll);
    void highlight(bool scroll);
    void notify();
    // Runs `window.__veloranNavigation.<call>` in the page while the script is ready.
    QCoro::Task<> callPage(const QString& call);

    RunJavaScript m_runJavaScript;
    LoadScript m_loadScript;
    Log m_log;
    WebViewMessageGate m_gate;
    WebPageTextParts m_textParts;

    bool m_isDisposed = false;
    bool m_isReady = false;
    bool m_atTop = true;
    bool m_atEnd = true;
    bool m_isZoomAllowed = true;
    double m_pinchZoom = 1.0;
    QString m_query;
    std::optional<QString> m_pageText;
    int m_textVersion = 0;
    Matches m_matches;
    std::optional<int> m_currentMatchIndex;
    bool m_isLoadingText = false;
    bool m_keepsScrollOnNextText = false;
    // The very list last sent with a highlight call: while it is still `m_matches`, moving
    // the current match needs only setCurrent.
    Matches m_highlightedMatches;
};

} // namespace veloran
