#include "app/controls/typing_panel_field.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

TEST(TypingPanelField, PanelGeometryFollowsTheWindowWidth)
{
    struct Case
    {
        qreal field, view, inset;
        bool arrows;
        TypingPanelGeometry expected;
    };
    const Case cases[] = {
        // Room for the arrows: field + 96 + 16 = 412 <= 1000 - 16.
        {300, 1000, 250, true, {true, 294, 412, 258, 300}},
        // Too narrow for the arrows: 300 + 112 > 420 - 16; the copy takes the panel less 16.
        {300, 420, 250, true, {false, 52, 316, 258, 300}},
        // Field wider than the view: the panel keeps 8 from the left.
        {700, 500, 0, false, {false, 8, 484, 8, 468}},
        // A single field never gets arrows.
        {300, 1000, 100, false, {false, 342, 316, 108, 300}},
        // Exactly fitting.
        {292, 420, 0, true, {true, 8, 404, 8, 292}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typingPanelGeometry(c.field, c.view, c.inset, c.arrows), c.expected)
            << c.field << " in " << c.view;
    }
}

TEST(TypingPanelField, OnTheDesktopTheFieldStaysInPlace)
{
    QWidget window;
    auto* edit = new QLineEdit;
    TypingPanelField panel(edit, &window);
    EXPECT_EQ(edit->parentWidget(), &panel);
    EXPECT_EQ(panel.focusProxy(), edit);
    EXPECT_EQ(window.findChildren<QLineEdit*>().size(), 1) << "no floating copy";
}

} // namespace
