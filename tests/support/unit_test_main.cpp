#include "support/test_environment.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// The main of the unit tier: a QGuiApplication (images, fonts, screens, the PDF engine), no
// widgets. A unit test links only the widget-free libraries, so one that reaches for a widget
// fails to build instead of showing it.
int main(int argc, char** argv)
{
    veloran::test::prepareTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
