#include "app/documents/widgets/pdf_download_status_icon.h"

#include "app/widgets/app_theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace veloran {

namespace {

constexpr double outlineWidth = 54;
constexpr double outlineHeight = 30;
constexpr double radius = 15;
constexpr double straight = outlineWidth - 2 * radius; // each long edge
constexpr double arcLength = std::numbers::pi * radius;
constexpr int badgeSize = 6;

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// A dot in the theme's error colour.
class ErrorBadge : public QWidget
{
public:
    explicit ErrorBadge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("errorBadge"));
        setFixedSize(badgeSize, badgeSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(appThemeOf(this).colorScheme.error);
        painter.drawEllipse(rect());
    }
};

} // namespace

double StadiumProgressPainter::outlineLength()
{
    return 2 * straight + 2 * arcLength;
}

QPainterPath StadiumProgressPainter::outlineSection(const QSizeF& area, double from, double to)
{
    const double x = (area.width() - outlineWidth) / 2;
    const double y = (area.height() - outlineHeight) / 2;
    const QRectF rightEnd(x + outlineWidth - 2 * radius, y, 2 * radius, 2 * radius);
    const QRectF leftEnd(x, y, 2 * radius, 2 * radius);
    const QPointF topCentre(x + outlineWidth / 2, y);
    const QPointF topRight(x + outlineWidth - radius, y);
    const QPointF bottomRight(x + outlineWidth - radius, y + outlineHeight);
    const QPointF bottomLeft(x + radius, y + outlineHeight);
    const QPointF topLeft(x + radius, y);

    QPainterPath path;
    const auto line = [&](double start, double length, QPointF a, QPointF b) {
        const double s = std::max(from, start) - start;
        const double e = std::min(to, start + length) - start;
        if (e <= s)
            return;
        const QPointF direction = (b - a) / length;
        if (path.isEmpty())
            path.moveTo(a + direction * s);
        path.lineTo(a + direction * e);
    };
    // Qt's angles run counter-clockwise from three o'clock; the outline runs clockwise.
    const auto arc = [&](double start, const QRectF& box, double startAngle) {
        const double s = std::max(from, start) - start;
        const double e = std::min(to, start + arcLength) - start;
        if (e <= s)
            return;
        const double first = startAngle - degrees(s / radius);
        if (path.isEmpty())
            path.arcMoveTo(box, first);
        path.arcTo(box, first, -degrees((e - s) / radius));
    };
    double at = 0;
    line(at, straight / 2, topCentre, topRight);
    at += straight / 2;
    arc(at, rightEnd, 90);
    at += arcLength;
    line(at, straight, bottomRight, bottomLeft);
    at += straight;
    arc(at, leftEnd, 270);
    at += arcLength;
    line(at, straight / 2, topLeft, topCentre);
    return path;
}

QPainterPath StadiumProgressPainter::outlineFor(const QSizeF& area)
{
    QPainterPath path = outlineSection(area, 0, outlineLength());
    path.closeSubpath();
    return path;
}

void StadiumProgressPainter::paint(QPainter& painter, const QSizeF& area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(trackColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(outlineFor(area));
    pen.setColor(color);
    painter.setPen(pen);
    const double length = outlineLength();
    if (progress) {
        if (*progress > 0)
            painter.drawPath(outlineSection(area, 0, std::min(*progress, 1.0) * length));
    } else {
        const double start = phase * length;
        const double end = start + 0.25 * length;
        painter.drawPath(outlineSection(area, start, std::min(length, end)));
        if (end > length)
            painter.drawPath(outlineSection(area, 0, end - length));
    }
    painter.restore();
}

PdfDownloadStatusIcon::PdfDownloadStatusIcon(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_badge(new ErrorBadge(this))
{
    setMinimumSize(qCeil(outlineWidth) + 2, qCeil(outlineHeight) + 2);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child, 0, 0, Qt::AlignCenter);
    m_badge->hide();
    m_badge->raise();
    // The dot follows the icon wherever the layout puts it.
    m_child->installEventFilter(this);
}

bool PdfDownloadStatusIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_child && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBadge();
    return QWidget::eventFilter(watched, event);
}

PdfDownloadStatusIcon::~PdfDownloadStatusIcon() = default;

bool PdfDownloadStatusIcon::isActive() const
{
    return !m_snapshot.hasCachedPdf
        && (m_snapshot.isDownloading || m_snapshot.isCheckingForUpdates);
}

bool PdfDownloadStatusIcon::isAnimating() const
{
    return m_indeterminate && m_indeterminate->state() == QAbstractAnimation::Running;
}

void PdfDownloadStatusIcon::setSnapshot(const PdfDownloadSnapshot& snapshot)
{
    const std::optional<StadiumProgressPainter> before = ringPainter();
    m_snapshot = snapshot;
    m_badge->setVisible(showsErrorBadge());
    placeBadge();
    updateAnimation();
    const std::optional<StadiumProgressPainter> after = ringPainter();
    if (before.has_value() != after.has_value() || (after && after->shouldRepaint(*before)))
        update();
}

std::optional<StadiumProgressPainter> PdfDownloadStatusIcon::ringPainter() const
{
    if (!isActive())
        return std::nullopt;
    const QColor primary = appThemeOf(this).colorScheme.primary;
    QColor track = primary;
    track.setAlphaF(0.25);
    return StadiumProgressPainter {
        .progress = m_snapshot.downloadProgress(),
        .phase = m_indeterminate ? m_indeterminate->currentValue().toDouble() : 0.0,
        .color = primary,
        .trackColor = track,
    };
}

void PdfDownloadStatusIcon::updateAnimation()
{
    if (isIndeterminate()) {
        if (!m_indeterminate) {
            m_indeterminate = std::make_unique<QVariantAnimation>();
            m_indeterminate->setStartValue(0.0);
            m_indeterminate->setEndValue(1.0);
            m_indeterminate->setDuration(1500);
            m_indeterminate->setLoopCount(-1);
            connect(m_indeterminate.get(), &QVariantAnimation::valueChanged, this,
                qOverload<>(&QWidget::update));
        }
        // Ticks only while the icon is on screen.
        if (isVisible() && m_indeterminate->state() != QAbstractAnimation::Running)
            m_indeterminate->start();
    } else if (isAnimating()) {
        m_indeterminate->stop();
    }
}

void PdfDownloadStatusIcon::placeBadge()
{
    const QRect icon = m_child->geometry();
    m_badge->move(icon.right() - badgeSize / 2, icon.top() - badgeSize / 2);
}

void PdfDownloadStatusIcon::paintEvent(QPaintEvent*)
{
    if (const auto ring = ringPainter()) {
        QPainter painter(this);
        ring->paint(painter, size());
    }
}

void PdfDownloadStatusIcon::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBadge();
}

void PdfDownloadStatusIcon::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeBadge();
    updateAnimation();
}

void PdfDownloadStatusIcon::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (isAnimating())
        m_indeterminate->stop();
}

} // namespace veloran
