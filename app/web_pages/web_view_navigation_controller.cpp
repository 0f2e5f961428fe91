/*
 * Turns messages from the page into state, and search and scroll requests into script calls. A
 * document goes through pageStarted(), pageFinished() and then the script's Ready message; before
 * Ready, callPage() does nothing. A search asks the page for its text, matches it here in
 * applySearch() and sends back only positions through highlight(). Calls that carry positions or a
 * match index also carry m_textVersion, which names the text they were computed from. Failures of
 * page calls end in the log and do not reach the caller.
 */
#include "app/web_pages/web_view_navigation_controller.h"

#include "engine/async.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace veloran {

namespace {

const QString scriptAssetPath = QStringLiteral(":/assets/js/web_view_navigation.js");
const QString pageObject = QStringLiteral("window.__veloranNavigation");
const QString scriptFailure = QStringLiteral("Unable to run the web view navigation script: ");
// How every text message of the page script begins (JSON.stringify keeps the member order).
const QString textMessageStart = QStringLiteral("{\"type\":\"text\"");

// One value for the whole process, shared by all controllers. It stays empty until a read has
// succeeded.
std::optional<QString>& cachedScript()
{
    static std::optional<QString> script;
    return script;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Writes the half-open slice [from, to) as pairs: matches 3 to 5 and 9 to 11 give [[3,5],[9,11]],
// and an empty slice gives []. The 16 characters reserved per match are only an estimate; the
// string grows when positions are longer.
QString rangesJson(const QList<WebSearchMatch>& matches, qsizetype from, qsizetype to)
{
    QString json;
    json.reserve((to - from) * 16 + 2);
    json += QLatin1Char('[');
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            json += QLatin1Char(',');
        json += QLatin1Char('[') + QString::number(matches[i].start) + QLatin1Char(',')
            + QString::number(matches[i].end) + QLatin1Char(']');
    }
    json += QLatin1Char(']');
    return json;
}

// A free coroutine that takes its arguments by value, so it holds its own copies of the function,
// the script and the log and can finish after the controller has been destroyed. It catches
// everything, because many callers detach the task and have nowhere to receive an exception.
QCoro::Task<> runLogged(WebViewNavigationController::RunJavaScript run, QString script,
    WebViewNavigationController::Log log)
{
    try {
        auto task = run(std::move(script));
        co_await std::move(task);
    } catch (...) {
        log(scriptFailure + describeException(std::current_exception()), QString());
    }
}

} // namespace

WebViewNavigationController::WebViewNavigationController(
    RunJavaScript runJavaScript, Options options, QObject* parent)
    : QObject(parent)
    , m_runJavaScript(std::move(runJavaScript))
    , m_loadScript(options.loadScript ? std::move(options.loadScript) : &loadBundledScript)
    , m_log(options.log ? std::move(options.log) : Log([](const QString&, const QString&) {}))
    , m_gate([this](const QString& message) { m_log(message, QString()); }, std::move(options.now))
    , m_matches(std::make_shared<const QList<WebSearchMatch>>())
{ }

WebViewNavigationController::~WebViewNavigationController() = default;

QCoro::Task<QString> WebViewNavigationController::loadBundledScript()
{
    std::optional<QString>& cached = cachedScript();
    if (!cached) {
        QFile file(scriptAssetPath);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Unable to read %1: %2")
                                         .arg(scriptAssetPath, file.errorString())
                                         .toStdString());
        // Reached only once the file is open, so after a failed open the next call tries again.
        cached = QString::fromUtf8(file.readAll());
    }
    // A copy: the kept text must not be moved out.
    QString script = *cached;
    co_return script;
}

QString WebViewNavigationController::injectionScript(const QString& pageScript)
{
    return QStringLiteral("window.__veloranNavigationOptions = {\"scrollYIsVisualTop\":true};\n")
        + pageScript;
}

// The gate sees each text before the parser does. A refused text and a malformed one then go the
// same way: they are dropped, unless they look like a part of the text being waited for.
void WebViewNavigationController::handleMessage(const QString& text)
{
    if (m_isDisposed)
        return;
    const bool admitted = m_gate.admit(text);
    if (const auto message = admitted ? parseWebViewNavigationMessage(text) : std::nullopt) {
        handle(*message);
        return;
    }
    // The parts after a refused one would only be dropped as out of turn: the read ends here.
    if (m_isLoadingText && text.startsWith(textMessageStart))
        failTextRead(QStringLiteral("a part of the page's text was refused"));
}

// Drops the parts collected so far and ends the loading state, so the search does not stay waiting
// for a text that can no longer be completed. The query is kept, so a later TextChanged message or
// a new document asks for the text again.
void WebViewNavigationController::failTextRead(const QString& reason)
{
    m_textParts.reset();
    m_isLoadingText = false;
    m_keepsScrollOnNextText = false;
    notify();
    m_log(scriptFailure + reason, QString());
}

void WebViewNavigationController::handle(const WebViewNavigationMessage& message)
{
    using namespace web_view_message;
    if (std::holds_alternative<Ready>(message)) {
        // Only the first Ready of a document restarts the search; a repeated one must not request
        // the text again. The query has survived pageStarted(), so the search is carried over to
        // the new document, without scrolling it to a match the user did not just ask for.
        const bool first = !m_isReady;
        m_isReady = true;
        notify();
        if (first && !m_query.isEmpty()) {
            m_keepsScrollOnNextText = true;
            requestText();
        }
    } else if (const auto* scroll = std::get_if<Scroll>(&message)) {
        m_atTop = scroll->atTop;
        m_atEnd = scroll->atEnd;
        notify();
    } else if (const auto* zoom = std::get_if<ZoomAllowed>(&message)) {
        m_isZoomAllowed = zoom->allowed;
        notify();
    } else if (const auto* pinch = std::get_if<PinchZoom>(&message)) {
        m_pinchZoom = pinch->zoom;
        notify();
    } else if (const auto* text = std::get_if<Text>(&message)) {
        // A value comes back only when the text is whole, so the parts before the last one change
        // nothing here. A dropped part ends the read only while one is awaited.
        if (const std::optional<QString> whole = m_textParts.add(*text))
            handleText(text->version, *whole);
        else if (m_textParts.droppedLast() && m_isLoadingText)
            failTextRead(QStringLiteral("a part of the page's text came out of turn"));
    } else if (std::holds_alternative<TextChanged>(message)) {
        // The page's highlights no longer fit its text. Forgetting the list makes a following
        // goToMatch() send all ranges again instead of a bare setCurrent.
        m_highlightedMatches.reset();
        if (!m_query.isEmpty()) {
            m_keepsScrollOnNextText = true;
            requestText();
        }
    }
}

void WebViewNavigationController::pageStarted()
{
    m_gate.reset();
    m_textParts.reset();
    m_highlightedMatches.reset();
    // From here until the next Ready, callPage() sends nothing, so no call meant for the old
    // document's text reaches the new one.
    m_isReady = false;
    m_atTop = true;
    m_atEnd = true;
    m_isZoomAllowed = true;
    m_pinchZoom = 1.0;
    m_pageText.reset();
    m_matches = std::make_shared<const QList<WebSearchMatch>>();
    m_currentMatchIndex.reset();
    m_isLoadingText = false;
    notify();
}

QCoro::Task<> WebViewNavigationController::pageFinished()
{
    // Copied first: the controller may be gone when the script has loaded.
    const RunJavaScript run = m_runJavaScript;
    const Log log = m_log;
    try {
        auto load = m_loadScript();
        const QString pageScript = co_await std::move(load);
        auto inject = run(injectionScript(pageScript));
        co_await std::move(inject);
    } catch (...) {
        log(scriptFailure + describeException(std::current_exception()), QString());
    }
}

QCoro::Task<> WebViewNavigationController::scrollToEdge(bool end)
{
    return callPage(QStringLiteral("scrollToEdge(%1)").arg(boolText(end)));
}

QCoro::Task<> WebViewNavigationController::scrollPage(bool forward)
{
    return callPage(QStringLiteral("scrollPage(%1)").arg(forward ? 1 : -1));
}

// The page's text is kept between queries, so while the user types on, only the first query has to
// fetch it. If the query changes while the text is on its way, applySearch() uses the newest one,
// as it reads m_query when the text arrives. A query that gives no pattern clears the search.
void WebViewNavigationController::search(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (!webSearchPattern(query)) {
        clearSearch();
        return;
    }
    if (!m_pageText) {
        m_keepsScrollOnNextText = false;
        requestText();
        return;
    }
    // A new query starts at its first match, not at the index reached with the old one.
    m_currentMatchIndex.reset();
    applySearch(true);
}

void WebViewNavigationController::goToMatch(int index)
{
    if (index < 0 || index >= m_matches->size())
        return;
    m_currentMatchIndex = index;
    notify();
    // This compares the pointers, not the contents. applySearch() builds a new list each time, so
    // the same pointer means that these very ranges were the last ones sent and the index alone is
    // enough.
    if (m_highlightedMatches == m_matches) {
        detach(callPage(QStringLiteral("setCurrent(%1, %2, true)").arg(m_textVersion).arg(index)));
    } else {
        highlight(true);
    }
}

// Does not wrap around: with 5 matches and index 4 current, goToMatch(5) is out of range and
// nothing moves. goToPreviousMatch() stops at index 0 in the same way.
void WebViewNavigationController::goToNextMatch()
{
    if (m_currentMatchIndex)
        goToMatch(*m_currentMatchIndex + 1);
}

void WebViewNavigationController::goToPreviousMatch()
{
    if (m_currentMatchIndex)
        goToMatch(*m_currentMatchIndex - 1);
}

// The query is emptied before the page is told, so a text still on its way is ignored by
// handleText() when it arrives.
void WebViewNavigationController::clearSearch()
{
    m_highlightedMatches.reset();
    m_query.clear();
    m_pageText.reset();
    m_matches = std::make_shared<const QList<WebSearchMatch>>();
    m_currentMatchIndex.reset();
    m_isLoadingText = false;
    notify();
    detach(callPage(QStringLiteral("clearSearch()")));
}

void WebViewNavigationController::dispose()
{
    m_isDisposed = true;
}

void WebViewNavigationController::handleText(int version, const QString& text)
{
    if (m_query.isEmpty())
        return;
    m_pageText = text;
    m_textVersion = version;
    m_isLoadingText = false;
    // The flag serves one text only. It is set when the page itself caused the read, and then the
    // reader's scroll position must stay; after a query typed by the user, the view goes to the
    // match.
    const bool scroll = !m_keepsScrollOnNextText;
    m_keepsScrollOnNextText = false;
    applySearch(scroll);
}

void WebViewNavigationController::requestText()
{
    m_isLoadingText = true;
    notify();
    detach(callPage(QStringLiteral("requestText()")));
}

void WebViewNavigationController::applySearch(bool scroll)
{
    if (!m_pageText)
        return;
    const std::optional<QRegularExpression> pattern = webSearchPattern(m_query);
    if (!pattern)
        return;
    m_matches
        = std::make_shared<const QList<WebSearchMatch>>(webSearchMatches(*pattern, *m_pageText));
    if (m_matches->isEmpty()) {
        m_currentMatchIndex.reset();
    } else {
        const int last = static_cast<int>(m_matches->size()) - 1;
        // After a re-read of the text the user stays at the same index where possible: index 7
        // with 5 matches left becomes 4. With no index yet, the first match becomes the current
        // one.
        m_currentMatchIndex = std::clamp(m_currentMatchIndex.value_or(0), 0, last);
    }
    notify();
    highlight(scroll);
}

// Sends the whole match list, with -1 as the index when no match is current. An empty list is sent
// too, as a single call with [].
void WebViewNavigationController::highlight(bool scroll)
{
    m_highlightedMatches = m_matches;
    const QList<WebSearchMatch>& matches = *m_matches;
    const qsizetype count = matches.size();
    if (count <= highlightRangesPerCall) {
        detach(callPage(QStringLiteral("highlight(%1, %2, %3, %4)")
                            .arg(m_textVersion)
                            .arg(rangesJson(matches, 0, count))
                            .arg(m_currentMatchIndex.value_or(-1))
                            .arg(boolText(scroll))));
        return;
    }
    // Many matches go in parts, each a script the page parses in a moment; the page marks them
    // once the last part is there. The engine runs the calls in the order they are made.
    const qsizetype parts = (count + highlightRangesPerCall - 1) / highlightRangesPerCall;
    // For 25000 matches, (25000 + 9999) / 10000 gives 3 parts: 0 to 9999, 10000 to 19999 and 20000
    // to 24999. Each call repeats the version, index and scroll flag and adds its own number and
    // the total.
    for (qsizetype part = 0; part < parts; ++part) {
        const qsizetype from = part * highlightRangesPerCall;
        const qsizetype to = std::min(count, from + highlightRangesPerCall);
        detach(callPage(QStringLiteral("highlight(%1, %2, %3, %4, %5, %6)")
                            .arg(m_textVersion)
                            .arg(rangesJson(matches, from, to))
                            .arg(m_currentMatchIndex.value_or(-1))
                            .arg(boolText(scroll))
                            .arg(part)
                            .arg(parts)));
    }
}

void WebViewNavigationController::notify()
{
    if (!m_isDisposed)
        emit changed();
}

// The call is put into the script as it stands, so callers build it from numbers, booleans and
// range lists, not from the query or the page's text. The test around it makes the script do
// nothing in a document that lacks the page object. While the script is not ready, or after
// dispose(), the returned task is already complete.
QCoro::Task<> WebViewNavigationController::callPage(const QString& call)
{
    if (!m_isReady || m_isDisposed)
        return readyTask();
    return runLogged(
        m_runJavaScript, QStringLiteral("if (%1) { %1.%2; }").arg(pageObject, call), m_log);
}

} // namespace veloran
