#pragma once

#include "app/widgets/navigator.h"

#include <QSize>
#include <QTest>
#include <QWidget>

namespace veloran::test {

// A window holding a navigator with an empty first screen, as the main window holds the
// shell: dialogs and popovers opened from `shell` go over it. Attach scopes to `window`.
struct NavigatorWindow
{
    explicit NavigatorWindow(QSize size = {800, 600})
        : navigator(new Navigator(&window))
        , shell(new QWidget)
    {
        navigator->setFirstScreen(shell);
        resize(size);
    }

    void resize(QSize size)
    {
        window.resize(size);
        navigator->resize(size);
    }

    // Shown and exposed.
    [[nodiscard]] bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Shown and active: focus checks need it, and nothing activates a window without a
    // window manager.
    [[nodiscard]] bool showActive()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    Navigator* navigator;
    QWidget* shell;
};

} // namespace veloran::test
