/*
 * Stores a visible-or-hidden flag in a child object of a panel's widget and attaches it there, so
 * that code further down the widget tree can look it up and listen for changes.
 */
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"

#include "app/widgets/widget_scope.h"

#include <QWidget>

namespace veloran {

namespace {
struct VisibilityTag
{
    static constexpr const char* propertyName = "veloran.PdfViewerVisibilityScope";
};
using Scope = WidgetScope<VisibilityTag, PdfViewerVisibilityScope>;
} // namespace

PdfViewerVisibilityScope::PdfViewerVisibilityScope(QWidget* host, bool isVisible)
    : QObject(host)
    , m_isVisible(isVisible)
{
    Scope::attach(host, this);
}

// Dies with its host, so the host never outlives its attachment.
PdfViewerVisibilityScope::~PdfViewerVisibilityScope() = default;

void PdfViewerVisibilityScope::setVisible(bool visible)
{
    if (visible == m_isVisible)
        return;
    // Stored before the signal goes out, so a slot that calls isVisible() already reads the new
    // value.
    m_isVisible = visible;
    emit visibilityChanged(visible);
}

PdfViewerVisibilityScope* PdfViewerVisibilityScope::maybeOf(const QWidget* context)
{
    return Scope::find(context);
}

bool PdfViewerVisibilityScope::isVisibleNowOf(const QWidget* context)
{
    const PdfViewerVisibilityScope* scope = maybeOf(context);
    return !scope || scope->isVisible();
}

} // namespace veloran
