#pragma once

#include <QImage>
#include <QTest>
#include <QWidget>

namespace veloran::screenshots {

// The widget once two grabs in a row agree (animations and loads over), or after a few
// seconds for a screen that keeps moving (a progress indicator).
inline QImage settledGrab(QWidget& widget)
{
    QImage previous;
    for (int attempt = 0; attempt < 40; ++attempt) {
        QTest::qWait(150);
        QImage shot = widget.grab().toImage();
        if (shot == previous)
            return shot;
        previous = std::move(shot);
    }
    return previous;
}

} // namespace veloran::screenshots
