#include "app/magnifier/widgets/magnifying_glass_backdrop.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace veloran {

MagnifyingGlassBackdrop::MagnifyingGlassBackdrop(
    const MagnifyingGlassContentParameters& parameters, QWidget* parent)
    : MagnifyingGlassContent(parent)
    , m_parameters(parameters)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // What the area draws under the tip changes without the lens moving (a page scrolls, a
    // colour changes): every paint inside the source square repaints the lens.
    qApp->installEventFilter(this);
}

MagnifyingGlassBackdrop::~MagnifyingGlassBackdrop()
{
    qApp->removeEventFilter(this);
}

bool MagnifyingGlassBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || m_painting || m_repaintPending
        || !watched->isWidgetType())
        return false;
    QWidget* area = m_parameters.area;
    auto* widget = static_cast<QWidget*>(watched);
    if (!area || (widget != area && !area->isAncestorOf(widget)))
        return false;
    const QRect painted = static_cast<QPaintEvent*>(event)->rect();
    const QRectF inArea(QPointF(widget->mapTo(area, painted.topLeft())), QSizeF(painted.size()));
    const QRectF source = m_parameters.sourceRect.translated(-m_parameters.areaRect.topLeft());
    if (inArea.intersects(source)) {
        // Our own repaint repaints what lies under the lens first: those paints are ours.
        m_repaintPending = true;
        update();
    }
    return false;
}

void MagnifyingGlassBackdrop::setParameters(const MagnifyingGlassContentParameters& parameters)
{
    if (parameters == m_parameters)
        return;
    m_parameters = parameters;
    m_repaintPending = true;
    update();
}

void MagnifyingGlassBackdrop::paint(
    QPainter& painter, const MagnifyingGlassContentParameters& parameters, const QWidget* device)
{
    const MagnifyingGlassLayout& layout = parameters.layout;
    const QRectF lens(0, 0, 2 * layout.radius, 2 * layout.radius);
    painter.fillRect(lens, device->palette().window());
    QWidget* area = parameters.area;
    if (!area || parameters.sourceRect.isEmpty())
        return;
    // The source square in the area's own coordinates, on whole pixels.
    const QRectF source = parameters.sourceRect.translated(-parameters.areaRect.topLeft());
    const QRect pixels = source.toAlignedRect();
    const qreal ratio = device->devicePixelRatioF();
    QImage image(pixels.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter grab(&image);
        area->render(&grab, QPoint(), QRegion(pixels), QWidget::DrawChildren);
    }
    // Each pixel of the area becomes `magnification` pixels of the lens, as a screen
    // magnifier shows it.
    const double m = parameters.magnification;
    const QRectF target((pixels.left() - source.left()) * m, (pixels.top() - source.top()) * m,
        pixels.width() * m, pixels.height() * m);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void MagnifyingGlassBackdrop::paintEvent(QPaintEvent*)
{
    // Rendering the area paints its widgets again: those paints change nothing.
    m_painting = true;
    QPainter painter(this);
    paint(painter, m_parameters, this);
    m_painting = false;
    m_repaintPending = false;
}

MagnifyingGlassContent* magnifyingGlassBackdrop(
    QWidget* parent, const MagnifyingGlassContentParameters& parameters)
{
    return new MagnifyingGlassBackdrop(parameters, parent);
}

} // namespace veloran
