/*
 * Tells how much of a window's bottom the on-screen keyboard covers and signals when that changes.
 * TypingPanelInset::of() prefers an inset attached through InsetScope and otherwise returns one
 * shared object that reads Qt's input method.
 */
#include "app/widgets/typing_panel_inset.h"

#include "app/widgets/widget_scope.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <algorithm>

namespace veloran {

namespace {

struct InsetTag
{
    static constexpr const char* propertyName = "veloranTypingPanelInset";
};
using InsetScope = WidgetScope<InsetTag, TypingPanelInset>;

class InputMethodInset final : public TypingPanelInset
{
public:
    InputMethodInset()
    {
        QInputMethod* method = QGuiApplication::inputMethod();
        // Both signals matter, because bottomInset() depends on the visibility as well as on the
        // rectangle.
        connect(method, &QInputMethod::keyboardRectangleChanged, this, &TypingPanelInset::changed);
        connect(method, &QInputMethod::visibleChanged, this, &TypingPanelInset::changed);
    }

    qreal bottomInset(const QWidget* window) const override
    {
        const QInputMethod* method = QGuiApplication::inputMethod();
        if (!window || !method->isVisible())
            return 0;
        // In window coordinates; a desktop input method reports an empty rectangle.
        const QRectF keyboard = method->keyboardRectangle();
        if (keyboard.isEmpty())
            return 0;
        const qreal height = window->height();
        // In a window 800 high, a keyboard top at 500 gives 300; a top at 900, below the window,
        // gives 0 instead of -100.
        return std::clamp(height - keyboard.top(), qreal(0), height);
    }

    void releaseKeyboard() override { QGuiApplication::inputMethod()->hide(); }
};

} // namespace

TypingPanelInset& TypingPanelInset::of(const QWidget* context)
{
    if (TypingPanelInset* attached = InsetScope::find(context))
        return *attached;
    return system();
}

void TypingPanelInset::attach(QWidget* host, TypingPanelInset* inset)
{
    if (inset)
        InsetScope::attach(host, inset);
    else
        InsetScope::detach(host);
}

TypingPanelInset& TypingPanelInset::system()
{
    // Created on first use, which needs an existing QGuiApplication, and never deleted, so the
    // returned reference stays valid.
    static InputMethodInset* const instance = new InputMethodInset;
    return *instance;
}

} // namespace veloran
