#pragma once

#include <QCoreApplication>
#include <QtGlobal>

namespace veloran::test {

// What every test process sets before its application object exists.
inline void prepareTestProcess()
{
    // Test discovery and CI may run without a display; windows then render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The core makes web engine pages (without views) and profiles.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace veloran::test
