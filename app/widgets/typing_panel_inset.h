#pragma once

#include "app/app_export.h"

#include <QObject>

class QWidget;

namespace veloran {

// How much of a window's bottom an on-screen keyboard covers. The application reads the
// platform's input method; tests attach a source they set by hand to the window.
class VELORAN_APP_EXPORT TypingPanelInset : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The bottom inset of `window` in logical pixels; 0 when no keyboard covers it.
    virtual qreal bottomInset(const QWidget* window) const = 0;
    // Asks for the keyboard to stay down once the field it was raised for has the focus back.
    virtual void releaseKeyboard() = 0;

    // The source attached to `context` or its nearest ancestor, else the platform's.
    static TypingPanelInset& of(const QWidget* context);
    // Attaches `inset` (not owned; null detaches) to `host` and its descendants.
    static void attach(QWidget* host, TypingPanelInset* inset);
    // The platform's: QInputMethod's keyboard rectangle.
    static TypingPanelInset& system();

signals:
    void changed();
};

} // namespace veloran
