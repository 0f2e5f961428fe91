#pragma once

#include "app/app_export.h"

#include <QObject>

class QWidget;

namespace veloran {

// Says whether a document panel is the one on screen, for the PDF page below it: a hidden
// document renders nothing and pauses its search. Attached to the panel's widget; the
// widgets below find the nearest one by walking up their parents (GUI thread).
class VELORAN_APP_EXPORT PdfViewerVisibilityScope : public QObject
{
    Q_OBJECT

public:
    // Lives on `host` (its parent, with which it dies) and is found by the widgets below it.
    PdfViewerVisibilityScope(QWidget* host, bool isVisible);
    ~PdfViewerVisibilityScope() override;

    bool isVisible() const { return m_isVisible; }
    // Tells the dependents only on a change.
    void setVisible(bool visible);

    // The nearest scope at or above `context`, or null.
    static PdfViewerVisibilityScope* maybeOf(const QWidget* context);
    // The nearest scope's visibility; true when there is none.
    static bool isVisibleNowOf(const QWidget* context);

signals:
    void visibilityChanged(bool isVisible);

private:
    bool m_isVisible;
};

} // namespace veloran
