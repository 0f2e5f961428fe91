// The magnifying glass over a web page as the application composes it: the lens shows the
// page's own pixels, taken by the host's snapshot channel and enlarged.

#include "app/magnifier/magnifying_glass_session.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/web_view_magnifier_content.h"
#include "support/wait.h"
#include "web_shell_fixture.h"

#include <QPainter>
#include <cmath>

using namespace veloran;
using namespace veloran::test;

namespace {

constexpr Qt::KeyboardModifiers control = Qt::MetaModifier;

bool close(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40
        && std::abs(a.blue() - b.blue()) <= 40;
}

class WebViewMagnifierShellTest : public WebShellFixture
{
protected:
    WebViewMagnifierShellTest() { MagnifyingGlassSession::reset(); }

    MagnifyingGlass* glass() const
    {
        MagnifyingGlassOverlay* overlay = harness->shell->magnifyingGlass();
        return overlay ? overlay->glass() : nullptr;
    }

    WebViewMagnifierContent* lens() const
    {
        MagnifyingGlass* g = glass();
        return g ? qobject_cast<WebViewMagnifierContent*>(g->content()) : nullptr;
    }

    // The share of sampled lens pixels that show the page pixel under them, magnified.
    static double shareShowingThePage(
        const QImage& lensImage, const QImage& page, const MagnifyingGlassContentParameters& p)
    {
        int compared = 0;
        int matched = 0;
        const double r = p.layout.radius;
        for (int y = 4; y < lensImage.height() - 4; y += 6) {
            for (int x = 4; x < lensImage.width() - 4; x += 6) {
                // Inside the disc only.
                if (std::hypot(x - r, y - r) > r - 4)
                    continue;
                const QPointF source = p.sourceRect.topLeft() - p.areaRect.topLeft()
                    + QPointF(x, y) / p.magnification;
                const QPoint pixel = source.toPoint();
                if (!page.rect().adjusted(2, 2, -2, -2).contains(pixel))
                    continue;
                // Stripe edges blend when enlarged.
                const int within = pixel.x() % 40;
                if (within < 3 || within > 37)
                    continue;
                ++compared;
                if (close(lensImage.pixelColor(x, y), page.pixelColor(pixel)))
                    ++matched;
            }
        }
        return compared < 20 ? 0 : double(matched) / compared;
    }
};

} // namespace

TEST_F(WebViewMagnifierShellTest, TheLensShowsThePageEnlargedAndFollowsItsChanges)
{
    start();
    EmbeddedWebViewPage* web = showBridgedPage(lumenhall);
    ASSERT_TRUE(web);

    // Control+L switches the glass on over the web page with the web lens.
    ASSERT_TRUE(harness->press(Qt::Key_L, control));
    ASSERT_TRUE(waitFor([&] { return lens() != nullptr; }, waitLimitMs));
    WebViewMagnifierContent* content = lens();
    EXPECT_EQ(content->controller(), web->controller());
    ASSERT_TRUE(waitFor([&] { return !content->image().isNull(); }, waitLimitMs));
    const MagnifyingGlassContentParameters parameters = content->parameters();
    ASSERT_GT(parameters.magnification, 1);
    // The picture has the lens's resolution.
    EXPECT_NEAR(
        content->image().width(), parameters.sourceRect.width() * parameters.magnification, 1.5);

    const QImage page = web->webView()->grab().toImage();
    ASSERT_TRUE(waitFor(
        [&] { return shareShowingThePage(content->grab().toImage(), page, parameters) > 0.9; },
        waitLimitMs))
        << shareShowingThePage(content->grab().toImage(), page, parameters);

    // Those pixels are the host's picture, not the area drawn again.
    EXPECT_GT(content->snapshotCount(), 0);
    QImage picture(content->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(content->imageLensRect(), content->image());
    }
    EXPECT_GT(shareShowingThePage(picture, page, parameters), 0.9);

    // The page changes under a still lens: the lens follows.
    evaluate(web, QStringLiteral("document.getElementById('board').style.background = '#000';"));
    const QPoint centre = content->rect().center();
    ASSERT_TRUE(
        waitFor([&] { return close(content->grab().toImage().pixelColor(centre), Qt::black); },
            waitLimitMs));

    // Control+L again switches it off.
    ASSERT_TRUE(harness->press(Qt::Key_L, control));
    ASSERT_TRUE(waitFor([&] { return glass() == nullptr; }, waitLimitMs));
}

TEST_F(WebViewMagnifierShellTest, ClosingTheLensWhileAPictureIsTakenIsClean)
{
    start();
    ASSERT_TRUE(showBridgedPage(lumenhall));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // On and at once off: the first picture is still on its way through the host.
        ASSERT_TRUE(harness->press(Qt::Key_L, control));
        ASSERT_TRUE(lens());
        ASSERT_TRUE(lens()->isTaking());
        ASSERT_TRUE(harness->press(Qt::Key_L, control));
        EXPECT_FALSE(glass());
    }
    // The pictures come back to nobody; a new lens works as before.
    ASSERT_TRUE(harness->press(Qt::Key_L, control));
    ASSERT_TRUE(lens());
    ASSERT_TRUE(waitFor([&] { return lens() && !lens()->image().isNull(); }, waitLimitMs));
}
