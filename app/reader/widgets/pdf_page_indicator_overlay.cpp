/*
 * Paints a small "page / count" badge in the bottom right corner of its area. The inner widget
 * computes the text afresh from the controller at every paint and keeps no copy; signals merely
 * ask for a repaint. The outer widget decides from the reader settings whether the inner one is
 * visible and gives it its own full size.
 */
#include "app/reader/widgets/pdf_page_indicator_overlay.h"

#include "app/reader/pdf_navigation_settings_controller.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/pdf_navigation_settings_scope.h"
#include "app/widgets/settings_change_follower.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace veloran {

namespace {
// Distances in pixels: edge separates the badge from the widget's right and bottom sides, the
// paddings separate the text from the badge's border.
constexpr qreal edge = 12;
constexpr qreal paddingX = 10;
constexpr qreal paddingY = 4;
constexpr qreal radius = 6;

// Used for both measuring and painting. If the two differed, the text would no longer fit its
// badge.
QFont badgeFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}
} // namespace

PdfPageIndicatorOverlay::PdfPageIndicatorOverlay(
    PdfViewerController* controller, PdfViewerControllerHolding* pageSettled, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("pdfPageIndicator"));
    // Clicks, drags and wheel turns pass through to the viewer underneath, which this widget
    // covers completely.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (controller)
        connect(controller, &PdfViewerController::changed, this, qOverload<>(&QWidget::update));
    if (pageSettled)
        connect(pageSettled, &PdfViewerControllerHolding::pageSettled, this,
            qOverload<>(&QWidget::update));
}

// Gives no text until the controller is ready and has a current page; the badge is then not
// painted. Page 3 of 12 gives "3 / 12".
std::optional<QString> PdfPageIndicatorOverlay::text() const
{
    if (!m_controller || !m_controller->isReady())
        return std::nullopt;
    const std::optional<int> page = m_controller->currentPageNumber();
    if (!page)
        return std::nullopt;
    return QStringLiteral("%1 / %2").arg(*page).arg(m_controller->pageCount());
}

// For text 40 wide and 16 high, the badge is 60 by 24. In an area of 400 by 300 its top left
// corner is at 400 - 12 - 60 = 328 and 300 - 12 - 24 = 264.
QRectF PdfPageIndicatorOverlay::badgeRect() const
{
    const std::optional<QString> shown = text();
    if (!shown)
        return {};
    const QFontMetricsF metrics(badgeFont(font()));
    const QSizeF size(
        metrics.horizontalAdvance(*shown) + 2 * paddingX, metrics.height() + 2 * paddingY);
    return QRectF(QPointF(width() - edge - size.width(), height() - edge - size.height()), size);
}

void PdfPageIndicatorOverlay::paintEvent(QPaintEvent*)
{
    const std::optional<QString> shown = text();
    if (!shown)
        return;
    const QRectF badge = badgeRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.drawRoundedRect(badge, radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(badgeFont(font()));
    painter.drawText(badge, Qt::AlignCenter, *shown);
}

HandbookPageIndicatorOverlay::HandbookPageIndicatorOverlay(
    PdfViewerController* controller, PdfViewerControllerHolding* pageSettled, QWidget* parent)
    : QWidget(parent)
    , m_indicator(new PdfPageIndicatorOverlay(controller, pageSettled, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* follower = new SettingsChangeFollower(this);
    connect(follower, &SettingsChangeFollower::changed, this, [this] { refresh(); });
    // The settings are found through the parents, so the lookup can succeed later than this
    // constructor; refresh() then runs again.
    connect(follower, &SettingsChangeFollower::lookedUp, this, [this] { refresh(); });
    refresh();
}

void HandbookPageIndicatorOverlay::refresh()
{
    const PdfNavigationSettingsController* settings = PdfNavigationSettingsScope::maybeOf(this);
    // Without settings in reach the badge is shown. Hiding the inner widget leaves this one in
    // place to receive later changes.
    m_indicator->setVisible(!settings || settings->pageNumberOverlayVisible());
}

void HandbookPageIndicatorOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_indicator->setGeometry(rect());
}

} // namespace veloran
