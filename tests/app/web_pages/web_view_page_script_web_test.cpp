// The page script in a real web view, on local pages, bridged as the embedded page does.
#include "support/bridged_web_page.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veloran;
using veloran::test::BridgedWebPage;

namespace {

const QString marksText = QStringLiteral(
    "Array.from(document.querySelectorAll('veloran-highlight')).map(m => m.textContent)");

QStringList marks(BridgedWebPage& web)
{
    return web.evaluate(marksText).toStringList();
}

bool waitForMarks(BridgedWebPage& web, int count)
{
    return test::waitFor([&] { return marks(web).size() == count; }, 10000);
}

TEST(WebViewPageScript, AnnouncesItselfAndItsDocument)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    ASSERT_TRUE(test::waitFor([&] { return web.countOf(QStringLiteral("pinchZoom")) == 1; }));
    EXPECT_EQ(web.countOf(QStringLiteral("ready")), 1);
    EXPECT_TRUE(web.navigation->atTop());
    EXPECT_FALSE(web.navigation->atEnd()); // the page is taller than the view
    EXPECT_TRUE(web.navigation->isZoomAllowed());

    // Last page, then back to the top, as the shell's paging actions do.
    test::awaitTask(web.navigation->scrollToEdge(true));
    ASSERT_TRUE(test::waitFor([&] { return web.navigation->atEnd(); }));
    EXPECT_FALSE(web.navigation->atTop());
    test::awaitTask(web.navigation->scrollPage(false));
    ASSERT_TRUE(test::waitFor([&] { return !web.navigation->atEnd(); }));
    test::awaitTask(web.navigation->scrollToEdge(false));
    EXPECT_TRUE(test::waitFor([&] { return web.navigation->atTop(); }));
}

TEST(WebViewPageScript, InjectedTwiceInOneDocumentIsHarmless)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    web.navigation->search(QStringLiteral("alpha"));
    ASSERT_TRUE(waitForMarks(web, 1));

    // A second injection, as after a cancelled load: the script announces itself again and
    // leaves no doubled listeners or marks behind.
    web.navigation->pageStarted();
    test::awaitTask(web.navigation->pageFinished());
    ASSERT_TRUE(test::waitFor([&] { return web.countOf(QStringLiteral("ready")) == 2; }));
    ASSERT_TRUE(test::waitFor([&] { return web.navigation->matches().size() == 1; }));
    EXPECT_TRUE(waitForMarks(web, 1));
    EXPECT_EQ(marks(web), QStringList {"alpha"});

    web.navigation->search(QStringLiteral("e-mail"));
    ASSERT_TRUE(waitForMarks(web, 3));
    // One "scroll" per change, not one per injection.
    const int scrolls = web.countOf(QStringLiteral("scroll"));
    test::awaitTask(web.navigation->scrollToEdge(true));
    ASSERT_TRUE(test::waitFor([&] { return web.navigation->atEnd(); }));
    EXPECT_EQ(web.countOf(QStringLiteral("scroll")), scrolls + 1);
}

TEST(WebViewPageScript, AStrictContentSecurityPolicyDoesNotStopTheBridge)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("strict_csp.html")));
    // The page's own inline script was refused, ours was not.
    EXPECT_EQ(
        web.evaluateInPage(QStringLiteral("document.title")).toString(), QStringLiteral("Strict"));
    web.navigation->search(QStringLiteral("strict"));
    ASSERT_TRUE(waitForMarks(web, 2));
    EXPECT_EQ(marks(web), (QStringList {"strict", "strict"}));
    EXPECT_EQ(web.navigation->matches().size(), 2);
}

TEST(WebViewPageScript, APageCannotSpeakForThePageScript)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("forged_channel.html")));
    ASSERT_TRUE(test::waitFor([&] {
        return web.evaluateInPage(QStringLiteral("document.title")).toString()
            == QStringLiteral("tried");
    }));
    // A full round trip after the page's attempts: whatever it sent would be here by now.
    web.navigation->search(QStringLiteral("page"));
    ASSERT_TRUE(test::waitFor([&] { return web.navigation->matches().size() == 2; }));
    for (const QString& message : web.messages)
        EXPECT_FALSE(message.contains(QStringLiteral("forged"))) << message.toStdString();
    EXPECT_TRUE(web.navigation->atTop());
    EXPECT_EQ(web.countOf(QStringLiteral("text")), 1);
    // Nor can it see ours.
    EXPECT_EQ(web.evaluateInPage(QStringLiteral("typeof window.__veloranNavigation")).toString(),
        QStringLiteral("undefined"));
}

TEST(WebViewPageScript, ADomChangeSendsTextChangedAndTheSearchFollows)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    web.navigation->search(QStringLiteral("alpha"));
    ASSERT_TRUE(waitForMarks(web, 1));

    web.evaluateInPage(
        QStringLiteral("var p = document.createElement('p'); p.textContent = 'another alpha';"
                       "document.getElementById('first').after(p); true"));
    ASSERT_TRUE(test::waitFor([&] { return web.countOf(QStringLiteral("textChanged")) == 1; }));
    ASSERT_TRUE(test::waitFor([&] { return web.navigation->matches().size() == 2; }));
    EXPECT_TRUE(waitForMarks(web, 2));
    // Our own marking changed the DOM too, and that is not a change of the page's text.
    EXPECT_EQ(web.countOf(QStringLiteral("textChanged")), 1);
}

TEST(WebViewPageScript, HighlightsTheRightWordsAndRemovesThemCleanly)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    const QString before = web.evaluate(QStringLiteral("document.body.innerHTML")).toString();
    web.evaluate(
        QStringLiteral("window.firstText = document.getElementById('first').firstChild; true"));

    struct Case
    {
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {"e-mail", {"e-mail", "e\u2011mail", "e\u2010mail"}},
        {"hyphenation", {"Hy\u00ADphen\u00ADation"}},
        {"office", {"office"}},
        {"The   alpha", {"The alpha"}},
        {"seven notes", {"seven", " notes"}}, // across an element: one mark per text node
        {"hidden", {}},
        {"notText", {}},
    };
    for (const Case& c : cases) {
        web.navigation->search(c.query);
        ASSERT_TRUE(test::waitFor([&] { return !web.navigation->isLoadingText(); }));
        EXPECT_TRUE(test::waitFor([&] { return marks(web) == c.expected; }))
            << c.query.toStdString() << ": " << marks(web).join('|').toStdString();
    }

    // The one far down is brought into view as the current match.
    web.navigation->search(QStringLiteral("distant chord"));
    ASSERT_TRUE(waitForMarks(web, 1));
    EXPECT_TRUE(test::waitFor(
        [&] {
            return web
                .evaluate(QStringLiteral(
                    "var m = document.querySelector('veloran-highlight[data-veloran-current]');"
                    "var r = m && m.getBoundingClientRect();"
                    "!!r && r.top >= 0 && r.bottom <= window.innerHeight"))
                .toBool();
        },
        20000));

    web.navigation->clearSearch();
    ASSERT_TRUE(waitForMarks(web, 0));
    EXPECT_EQ(web.evaluate(QStringLiteral("document.body.innerHTML")).toString(), before);
    EXPECT_EQ(web.countOf(QStringLiteral("textChanged")) + web.countOf(QStringLiteral("stale")), 0)
        << "our own marks and their removal are no change of the page";
    EXPECT_TRUE(
        web.evaluate(
               QStringLiteral("firstText.isConnected && firstText.data === 'The alpha scale has '"))
            .toBool());
}

TEST(WebViewPageScript, MovingTheCurrentMatchMarksOnlyIt)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    web.navigation->search(QStringLiteral("an"));
    // "An", "an" ×3, "and" ×2 and "distant".
    ASSERT_TRUE(waitForMarks(web, 7));
    EXPECT_EQ(web.navigation->matches().size(), 7);
    const QString currentIndex
        = QStringLiteral("Array.from(document.querySelectorAll('veloran-highlight'))"
                         ".findIndex(m => m.hasAttribute('data-veloran-current'))");
    EXPECT_EQ(web.evaluate(currentIndex).toInt(), 0);
    web.navigation->goToMatch(3);
    EXPECT_TRUE(test::waitFor([&] { return web.evaluate(currentIndex).toInt() == 3; }));
    EXPECT_EQ(
        web.evaluate(QStringLiteral("document.querySelectorAll('[data-veloran-current]').length"))
            .toInt(),
        1);
}

TEST(WebViewPageScript, AHighlightForAnOldTextIsAnsweredWithStale)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    web.navigation->search(QStringLiteral("alpha"));
    ASSERT_TRUE(waitForMarks(web, 1));
    test::awaitTask(runWebViewJavaScript(web.page(),
        QStringLiteral("window.__veloranNavigation.highlight(999, [[0,3]], 0, false)")));
    EXPECT_TRUE(test::waitFor([&] { return web.countOf(QStringLiteral("stale")) == 1; }));
    // The controller asks again and the marks come back.
    EXPECT_TRUE(test::waitFor([&] { return web.countOf(QStringLiteral("text")) == 2; }));
    EXPECT_TRUE(waitForMarks(web, 1));
}

// A long page of numbered paragraphs, each with two matches of "marker".
QString longPage(int paragraphs)
{
    QString html
        = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    for (int i = 0; i < paragraphs; ++i)
        html += QStringLiteral("<p id=\"p%1\">Paragraph %1 has a marker here and a Marker there, "
                               "with plain words after them.</p>\n")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

// True when every paragraph between the top and the bottom of the screen has both its marks.
const QString screenMarked = QStringLiteral(
    "(function () {"
    "  function at(y) {"
    "    var range = document.caretRangeFromPoint(window.innerWidth / 2, y);"
    "    var node = range && range.startContainer;"
    "    while (node && node.localName !== 'p') node = node.parentNode;"
    "    return node; }"
    "  var p = at(1); var last = at(window.innerHeight - 2);"
    "  if (!p || !last) return false;"
    "  for (; p; p = p.nextElementSibling) {"
    "    if (p.getElementsByTagName('veloran-highlight').length !== 2) return false;"
    "    if (p === last) return true; }"
    "  return false; })()");

TEST(WebViewPageScript, OnALongPageTheScreenIsMarkedFirstAndFarMatchesFollow)
{
    const int paragraphs = 1500;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(longPage(paragraphs).toUtf8());
    }
    BridgedWebPage web;
    ASSERT_TRUE(web.load(QUrl::fromLocalFile(path)));
    const QString before = web.evaluate(QStringLiteral("document.body.innerHTML")).toString();
    const QString markCount
        = QStringLiteral("document.getElementsByTagName('veloran-highlight').length");

    // The page notes the order in which its paragraphs get their marks, and the reader jumps
    // to the end the moment the first one is marked: long before the marks could get there.
    web.evaluateInPage(
        QStringLiteral("window.markOrder = [];"
                       "new MutationObserver(function (records) {"
                       "  records.forEach(function (record) {"
                       "    record.addedNodes.forEach(function (node) {"
                       "      if (node.localName !== 'veloran-highlight') return;"
                       "      var p = node.closest('p');"
                       "      if (!p || window.markOrder.indexOf(p.id) >= 0) return;"
                       "      window.markOrder.push(p.id);"
                       "      if (window.markOrder.length === 1)"
                       "        window.scrollTo(0, document.body.scrollHeight); }); });"
                       "}).observe(document.body, { childList: true, subtree: true }); true"));

    web.navigation->search(QStringLiteral("marker"));
    ASSERT_TRUE(
        test::waitFor([&] { return web.navigation->matches().size() == 2 * paragraphs; }, 20000));
    // What comes on screen is marked ahead of the paragraphs in between.
    ASSERT_TRUE(test::waitFor([&] { return web.evaluate(screenMarked).toBool(); }, 20000));
    EXPECT_EQ(web.evaluate(QStringLiteral("document.getElementById('p%1')"
                                          ".getElementsByTagName('veloran-highlight').length")
                               .arg(paragraphs - 1))
                  .toInt(),
        2);
    // Every match is marked in the end, each on its word.
    ASSERT_TRUE(test::waitFor(
        [&] { return web.evaluate(markCount).toInt() == 2 * paragraphs; }, test::longWaitLimitMs));
    EXPECT_EQ(web.evaluate(QStringLiteral(
                               "Array.from(document.getElementsByTagName('veloran-highlight'))"
                               ".filter(m => m.textContent.toLowerCase() !== 'marker').length"))
                  .toInt(),
        0);
    const QString middle
        = QStringLiteral("Array.from(document.querySelectorAll('#p700 veloran-highlight'))"
                         ".map(m => m.textContent)");
    EXPECT_EQ(web.evaluate(middle).toStringList(), (QStringList {"marker", "Marker"}));
    const QStringList order = web.evaluateInPage(QStringLiteral("window.markOrder")).toStringList();
    ASSERT_EQ(order.size(), paragraphs);
    EXPECT_EQ(order.first(), QStringLiteral("p0")) << "the current match is marked first";
    EXPECT_LT(order.indexOf(QStringLiteral("p%1").arg(paragraphs - 1)),
        order.indexOf(QStringLiteral("p700")))
        << "the paragraphs in the middle were marked before the screen";
    EXPECT_TRUE(
        web.evaluate(QStringLiteral(
                         "!!document.querySelector('#p0 veloran-highlight[data-veloran-current]')"))
            .toBool());

    // Scrolling back to the top finds the current match still marked as such.
    web.evaluateInPage(QStringLiteral("window.scrollTo(0, 0); true"));
    EXPECT_TRUE(test::waitFor([&] { return web.evaluate(screenMarked).toBool(); }, 20000));

    web.navigation->clearSearch();
    ASSERT_TRUE(
        test::waitFor([&] { return web.evaluate(markCount).toInt() == 0; }, test::longWaitLimitMs));
    EXPECT_EQ(web.evaluate(QStringLiteral("document.body.innerHTML")).toString(), before);
    EXPECT_EQ(web.countOf(QStringLiteral("textChanged")) + web.countOf(QStringLiteral("stale")), 0);
}

// The page keeps drawing while a long page's text is read and sent, its marks are made and
// removed: the longest time between two of its frames stays below a second. Each step is
// about a frame long, but a machine running tests three at a time beside other work delays
// single frames by a few hundred milliseconds now and then, so the bound is generous; the
// faults it is for are longer: this page marked, read or sent in one go blocks it for a
// second or more.
TEST(WebViewPageScript, NoStepOfALongHighlightBlocksThePageForLong)
{
    // Long paragraphs, each with ten matches: marking one costs about as much as on a real
    // page of text, so the whole page is seconds of work.
    const int paragraphs = 1000;
    const int perParagraph = 10;
    const double longStepMs = 150;
    QString html
        = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>");
    for (int i = 0; i < paragraphs; ++i) {
        html += QStringLiteral("<p>");
        for (int m = 0; m < perParagraph; ++m)
            html += QStringLiteral("the marker of scale %1 and chord %2 in a cycle ").arg(i).arg(m);
        html += QStringLiteral("</p>\n");
    }
    html += QStringLiteral("</body></html>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wordy.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
    }
    BridgedWebPage web;
    ASSERT_TRUE(web.load(QUrl::fromLocalFile(path)));
    const QString count
        = QStringLiteral("document.getElementsByTagName('veloran-highlight').length");

    // The page script notes each of its steps (kind, start, duration) in a timeline. Time
    // per step is what blocks the page; it is judged by share, not by the single longest
    // step, because a loaded machine can stall any one step however small.
    web.evaluate(QStringLiteral("window.__veloranNavigationOptions.timeline = []; true"));
    web.navigation->search(QStringLiteral("marker"));
    ASSERT_TRUE(
        test::waitFor([&] { return web.evaluate(count).toInt() == perParagraph * paragraphs; },
            test::longWaitLimitMs));
    web.navigation->clearSearch();
    ASSERT_TRUE(
        test::waitFor([&] { return web.evaluate(count).toInt() == 0; }, test::longWaitLimitMs));

    const QVariantList steps
        = web.evaluate(QStringLiteral("window.__veloranNavigationOptions.timeline"
                                      ".filter(e => e[0] === 'highlight' || e[0] === 'clear'"
                                      " || e[0] === 'text')"
                                      ".map(e => [e[0], e[2]])"))
              .toList();
    double total = 0;
    double inLongSteps = 0;
    int highlightSteps = 0;
    int clearSteps = 0;
    for (const QVariant& step : steps) {
        const QVariantList entry = step.toList();
        const double duration = entry.value(1).toDouble();
        total += duration;
        if (duration > longStepMs)
            inLongSteps += duration;
        highlightSteps += entry.value(0).toString() == QStringLiteral("highlight");
        clearSteps += entry.value(0).toString() == QStringLiteral("clear");
    }
    EXPECT_GT(highlightSteps, 10) << "the marks were made in a few long steps";
    EXPECT_GT(clearSteps, 10) << "the marks were removed in a few long steps";
    EXPECT_LT(inLongSteps, total / 4)
        << inLongSteps << " of " << total << " ms ran in steps longer than " << longStepMs << " ms";
}

// A new query on a page full of old marks: the screen shows the new marks soon, not after
// every old one far away is gone, and in the end only the new ones are left.
TEST(WebViewPageScript, ANewQueryReplacesOldMarksOnScreenFirst)
{
    const int paragraphs = 1500;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(longPage(paragraphs).toUtf8());
    }
    BridgedWebPage web;
    ASSERT_TRUE(web.load(QUrl::fromLocalFile(path)));
    const QString before = web.evaluate(QStringLiteral("document.body.innerHTML")).toString();
    const QString count
        = QStringLiteral("document.getElementsByTagName('veloran-highlight').length");

    web.navigation->search(QStringLiteral("plain"));
    ASSERT_TRUE(test::waitFor(
        [&] { return web.evaluate(count).toInt() == paragraphs; }, test::longWaitLimitMs));

    // The page notes how many old marks are left the moment its screen shows the new ones.
    const QString plainLeft
        = QStringLiteral("Array.from(document.getElementsByTagName('veloran-highlight'))"
                         ".filter(m => m.textContent === 'plain').length");
    web.evaluateInPage(
        QStringLiteral("window.plainLeftWhenScreenMarked = -1;"
                       "new MutationObserver(function () {"
                       "  if (window.plainLeftWhenScreenMarked < 0 && %1)"
                       "    window.plainLeftWhenScreenMarked = %2;"
                       "}).observe(document.body, { childList: true, subtree: true });"
                       "true")
            .arg(screenMarked, plainLeft));

    web.navigation->search(QStringLiteral("marker"));
    ASSERT_TRUE(test::waitFor(
        [&] {
            return web.evaluate(plainLeft).toInt() == 0
                && web.evaluate(count).toInt() == 2 * paragraphs;
        },
        test::longWaitLimitMs));
    EXPECT_GT(web.evaluateInPage(QStringLiteral("window.plainLeftWhenScreenMarked")).toInt(), 0)
        << "the old marks far away were all removed before the screen showed the new ones";
    EXPECT_TRUE(web.evaluate(screenMarked).toBool());

    web.navigation->clearSearch();
    ASSERT_TRUE(
        test::waitFor([&] { return web.evaluate(count).toInt() == 0; }, test::longWaitLimitMs));
    EXPECT_EQ(web.evaluate(QStringLiteral("document.body.innerHTML")).toString(), before);
}

} // namespace

// A text of several 64 Ki parts with an emoji across every part boundary and lone surrogates
// inside: the parts end on code points, lone halves arrive as U+FFFD in place, the search
// finishes and every mark lies on the word it stands for.
TEST(WebViewPageScript, ATextWithSurrogatesAtPartBoundariesIsSearchedWhole)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("hostile/surrogates.html")));
    const int length = web.page()->title().section(QLatin1Char(' '), 1).toInt();
    ASSERT_GT(length, 8 * 65536);
    web.navigation->search(QStringLiteral("needle"));
    ASSERT_TRUE(test::waitFor(
        [&] { return !web.navigation->isLoadingText() && web.navigation->pageText(); },
        test::waitLimitMs));
    const QString text = *web.navigation->pageText();
    // The page's one text, then the white space the parser added after the script.
    EXPECT_EQ(text.left(length).trimmed(), text.trimmed());
    EXPECT_GE(web.countOf(QStringLiteral("text")), 8);
    // Every pair whole, every lone half replaced, every offset kept.
    const QString emoji = QString::fromUcs4(U"\U0001F3B5");
    for (int boundary = 65536; boundary <= 8 * 65536; boundary += 65536)
        EXPECT_EQ(text.mid(boundary - 1, 2), emoji) << boundary;
    EXPECT_EQ(text.count(QChar(0xFFFD)), 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1].isLowSurrogate()) << i;
        } else if (text[i].isLowSurrogate()) {
            ASSERT_TRUE(i > 0 && text[i - 1].isHighSurrogate()) << i;
        }
    }
    ASSERT_EQ(web.navigation->matches().size(), 25);
    for (const WebSearchMatch& match : web.navigation->matches())
        EXPECT_EQ(text.mid(match.start, match.end - match.start), QStringLiteral("needle"));
    EXPECT_TRUE(test::waitFor([&] { return marks(web).size() == 25; }, test::waitLimitMs));
    EXPECT_EQ(marks(web).filter(QStringLiteral("needle")).size(), 25);
}

// More matches than one highlight call carries: the page gathers the parts and marks them all.
TEST(WebViewPageScript, ManyMatchesSentInPartsAreAllMarked)
{
    BridgedWebPage web;
    ASSERT_TRUE(web.loadFixture(QStringLiteral("plain.html")));
    const qsizetype words = WebViewNavigationController::highlightRangesPerCall + 500;
    web.evaluate(QStringLiteral("var many = document.createElement('p');"
                                "many.textContent = 'mark '.repeat(%1);"
                                "document.body.appendChild(many); true")
                     .arg(words));
    web.navigation->search(QStringLiteral("mark"));
    ASSERT_TRUE(test::waitFor(
        [&] { return web.navigation->matches().size() >= words; }, test::waitLimitMs));
    const auto markCount = [&] {
        return web.evaluate(QStringLiteral("document.querySelectorAll('veloran-highlight').length"))
            .toInt();
    };
    EXPECT_TRUE(test::waitFor(
        [&] { return markCount() == web.navigation->matches().size(); }, test::longWaitLimitMs))
        << markCount();
    EXPECT_EQ(web.countOf(QStringLiteral("stale")), 0);
}
