#include "app/widgets/shown_content_focus.h"

#include "app/widgets/route_context.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace veloran {

namespace {

const char* const markProperty = "veloran.shownContentFocus";

bool isTypingInShownField()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->isVisible() && focus->testAttribute(Qt::WA_InputMethodEnabled)
        && !focus->inputMethodQuery(Qt::ImReadOnly).toBool()
        && !focus->property(markProperty).toBool();
}

bool isMarkedFocusOf(const QWidget* widget, const QWidget* focus)
{
    // A web view hands its focus to an inner widget of the engine.
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

void markShownContentFocus(QWidget* widget)
{
    if (widget)
        widget->setProperty(markProperty, true);
}

QWidget* shownContentFocus(const QWidget* top)
{
    if (!top)
        return nullptr;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->property(markProperty).toBool() && widget->isVisible() && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

void focusShownContentSoon(QWidget* widget)
{
    if (!widget)
        return;
    // Only a field that had the focus before the page came keeps it: hiding the page left
    // behind moves the focus on to whatever follows in the chain.
    const QPointer<QWidget> before = QApplication::focusWidget();
    QTimer::singleShot(0, widget, [widget = QPointer<QWidget>(widget), before] {
        if (!widget || !widget->isVisible() || !widget->isEnabled())
            return;
        if (const RouteContext* route = RouteContextScope::find(widget);
            route && !route->isCurrentRoute()) {
            return;
        }
        const QWidget* focus = QApplication::focusWidget();
        if (isMarkedFocusOf(widget, focus) || (focus == before && isTypingInShownField()))
            return;
        widget->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace veloran
