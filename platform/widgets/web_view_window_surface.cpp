#include "platform/widgets/web_view_window_surface.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace veloran {

void prepareWindowForWebViews(QWidget* window)
{
    // The web engine shares this context (the application sets AA_ShareOpenGLContexts); a
    // platform without OpenGL leaves it invalid.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!window || !shared || !shared->isValid())
        return;
    if (window->findChild<QOpenGLWidget*>(
            QStringLiteral("webViewSurface"), Qt::FindDirectChildrenOnly))
        return;
    // Hidden, it never makes a context of its own; it only decides the window's surface.
    auto* surface = new QOpenGLWidget(window);
    surface->setObjectName(QStringLiteral("webViewSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->hide();
}

} // namespace veloran
