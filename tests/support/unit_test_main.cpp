#include <QCoreApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

// The main of the unit tier: a QGuiApplication (images, fonts, screens, the PDF engine), no
// widgets. A unit test links only the widget-free libraries, so one that reaches for a widget
// fails to build instead of showing it.
int main(int argc, char** argv)
{
    // Test discovery and CI may run without a display; windows then render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The core makes web engine pages (without views) and profiles.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
