/*
 * Shows the error card in pages of four widths and checks where its buttons, frame and description
 * land, building a new page and card for each width.
 */
#include "app/web_pages/widgets/embedded_web_view_panels.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;

// The error card fills the page as the page places it; its buttons sit side by side where
// they fit and wrap, one above the other 12 apart, where they do not, never cut off.
TEST(WebViewErrorCard, ButtonsWrapInANarrowPage)
{
    struct Case
    {
        int width;
        bool wrapped;
    };
    // The switch between the two layouts may fall anywhere above 250 and up to 420.
    for (const Case& c :
        {Case {800, false}, Case {420, false}, Case {250, true}, Case {200, true}}) {
        SCOPED_TRACE(c.width);
        QWidget page;
        page.resize(c.width, 600);
        auto* card = new WebViewErrorCard(&page);
        card->setTexts(QStringLiteral("The Lumenhall is unavailable"),
            QStringLiteral("Could not connect to the server."));
        card->setGeometry(page.rect());
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QWidget* frame = card->findChild<QWidget*>(QStringLiteral("webViewErrorFrame"));
        ASSERT_TRUE(frame);
        // A widget's own position is relative to its parent, so rectangles are mapped to the page
        // before they are compared.
        const auto inPage = [&](QWidget* widget) {
            return QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size());
        };
        const QRect retry = inPage(card->retryButton());
        const QRect open = inPage(card->openInBrowserButton());
        for (const QRect& button : {retry, open}) {
            EXPECT_TRUE(page.rect().contains(button)) << button.x() << "," << button.width();
            EXPECT_TRUE(inPage(frame).contains(button));
            // Containment alone would also accept a button squeezed to a sliver.
            EXPECT_GE(button.width(), 40);
        }
        EXPECT_TRUE(page.rect().contains(inPage(frame)));
        if (c.wrapped) {
            // QRect::bottom() is top + height - 1: a button at top 300, 36 high, ends at 335, so
            // the next starts at 348.
            EXPECT_EQ(open.top(), retry.bottom() + 1 + 12);
        } else {
            EXPECT_EQ(open.top(), retry.top());
            EXPECT_EQ(open.left(), retry.right() + 1 + 12);
        }
        EXPECT_LT(inPage(card->description()).bottom(), retry.top());
    }
}
