/*
 * Paints the dialog's background in one of two shapes, chosen by the flag that placed() stores.
 */
#include "app/widgets/sized_dialog_surface.h"

#include "app/widgets/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace veloran {

SizedDialogSurface::SizedDialogSurface(QWidget* parent)
    : QWidget(parent)
{ }

void SizedDialogSurface::placed(const QSize&, bool fullScreen)
{
    // A resize that keeps the shape needs no repaint from here.
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    update();
}

void SizedDialogSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor surface = appThemeOf(this).colorScheme.surfaceContainerHigh;
    if (m_fullScreen) {
        painter.fillRect(rect(), surface);
        return;
    }
    // The corners outside the path stay unpainted, so what lies behind shows there.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, surface);
}

} // namespace veloran
