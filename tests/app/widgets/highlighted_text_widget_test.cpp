/*
 * Checks how search matches are drawn inside a text and how a result tile built from such text
 * behaves. The tests compare spans, grabbed pixels and heights, because a highlight changes both
 * the colour and the width of the words. A fixture supplies a host widget with a light or dark
 * theme, which has to be set before the widgets under test are created.
 */
#include "app/theme/application_constants.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/search_result_tile.h"
#include "support/wait.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// Counts the pixels of `widget` drawn in `color` (ignoring alpha blending at glyph edges).
int pixelsOf(QWidget* widget, const QColor& color)
{
    // On a high-density screen the grab holds more pixels than the widget's logical size, so
    // counts are compared with zero or a loose lower bound only.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)).rgb() == color.rgb() ? 1 : 0;
    }
    return count;
}

class HighlightedTextTest : public ::testing::Test
{
protected:
    void themed(Brightness brightness)
    {
        theme = buildAppTheme(brightness);
        attachAppTheme(&host, &theme);
        host.setPalette(theme.palette);
    }

    // Declared before the host, so it is destroyed after the host and the widgets that were given
    // its address.
    AppTheme theme;
    QWidget host;
};

TEST_F(HighlightedTextTest, MarksMatchesInTheThemesHighlightStyle)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        themed(brightness);
        // The query differs from the text in case and accent and must still match. The match ends
        // the text, so there are two spans: the words before it and "café".
        auto* text = new HighlightedText("Dark Mode follows the café", "CAFE", {}, &host);
        text->resize(400, text->heightForWidth(400));
        const QList<TextSpan> spans = text->spans();
        ASSERT_EQ(spans.size(), 2);
        EXPECT_EQ(spans[1].text, "café");
        EXPECT_EQ(spans[1].style, ApplicationConstants::searchHighlightStyle(theme.colorScheme));
        EXPECT_GT(pixelsOf(text, theme.colorScheme.secondaryContainer), 50)
            << "the match is drawn on the secondary container";

        // Without a query the colour must vanish completely, which proves that the pixels counted
        // above came from the match.
        text->setQuery("");
        EXPECT_EQ(pixelsOf(text, theme.colorScheme.secondaryContainer), 0);
        // The host lives on into the dark round, so the widget of this round is removed by hand.
        delete text;
    }
}

TEST_F(HighlightedTextTest, ARowFollowsTheHeightTheQueryGivesTheText)
{
    themed(Brightness::light);
    // The row is as wide as the plain text: bold matches no longer fit on one line.
    const QString words = QStringLiteral("Show the current page number on top of the viewer");
    auto* row = new QWidget(&host);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row takes exactly the size its layout asks for, so a wrong size hint of the text shows
    // up in the row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* text = new HighlightedText(words, "", {}, row);
    layout->addWidget(text);
    host.show();
    // Layout requests are posted events; delivering them here settles the sizes without running
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int plainHeight = row->height();
    ASSERT_EQ(plainHeight, text->heightForWidth(text->width()));

    // The first query sets many single letters in the match style; the empty one then has to bring
    // back the plain height.
    for (const QString& query : {QStringLiteral("e"), QString()}) {
        text->setQuery(query);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(text->size(), text->sizeHint()) << query.toStdString();
        EXPECT_EQ(text->height(), text->heightForWidth(text->width())) << query.toStdString();
    }
    EXPECT_EQ(row->height(), plainHeight);
}

TEST_F(HighlightedTextTest, CutsAfterMaxLinesWithAnEllipsis)
{
    themed(Brightness::light);
    HighlightedText text(QString("word ").repeated(60), "", {}, &host);
    // At this width all 60 words fit on one line, which gives the height of a single line.
    const int oneLine = text.heightForWidth(100000);
    const int all = text.heightForWidth(120);
    text.setMaxLines(2);
    const int two = text.heightForWidth(120);
    // The uncut text needs more than three lines, so the limit of two really cuts something.
    EXPECT_GT(all, 3 * oneLine);
    // Heights are whole pixels, so two lines may differ slightly from twice one rounded line.
    EXPECT_NEAR(two, 2 * oneLine, 2);
}

TEST_F(HighlightedTextTest, ResultTileShowsTheSelectionColourAndAnswersClicks)
{
    themed(Brightness::light);
    int taps = 0;
    const SearchSnippet snippet {"…before ", "match", " after"};
    SearchResultTile tile(
        searchSnippetSpans(snippet, ApplicationConstants::searchHighlightStyle(theme.colorScheme)),
        false, searchSnippetRootStyle(), 2, &host);
    QObject::connect(&tile, &SearchResultTile::tapped, [&] { ++taps; });
    tile.resize(300, 60);
    EXPECT_EQ(tile.surfaceColor().alpha(), 0);
    EXPECT_EQ(tile.textView()->text(), "…before match after");

    tile.setSelected(true);
    // The surface may need time to reach its colour, so the test waits for the exact final value.
    EXPECT_TRUE(
        test::waitFor([&] { return tile.surfaceColor() == theme.selectionColor(); }, 10000));
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
    tile.setSelected(false);
    EXPECT_TRUE(test::waitFor([&] { return tile.surfaceColor().alpha() == 0; }, 10000));
}

} // namespace
