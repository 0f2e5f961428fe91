/*
 * Stacks the release banner on top of the app bar inside one widget, without a layout. The app bar
 * fills the widget and alone determines its size hints; the banner is positioned again on each
 * resize and each layout request.
 */
#include "app/release_check/widgets/update_available_insert_overlay.h"

#include "app/release_check/widgets/update_available_insert.h"

#include <QEvent>

namespace veloran {

UpdateAvailableInsertOverlay::UpdateAvailableInsertOverlay(
    QWidget* appBar, int topInset, QWidget* parent)
    : QWidget(parent)
    , m_appBar(appBar)
    , m_banner(new ScopedUpdateAvailableInsert(false, this))
    , m_topInset(topInset)
{
    if (appBar) {
        // setParent hides the widget, hence the show(). The app bar also becomes a later sibling
        // than the banner, so the banner must be raised afterwards.
        appBar->setParent(this);
        appBar->show();
    }
    m_banner->raise();
}

QSize UpdateAvailableInsertOverlay::sizeHint() const
{
    return m_appBar ? m_appBar->sizeHint() : QSize();
}

QSize UpdateAvailableInsertOverlay::minimumSizeHint() const
{
    return m_appBar ? m_appBar->minimumSizeHint() : QSize();
}

void UpdateAvailableInsertOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_appBar)
        m_appBar->setGeometry(rect());
    placeBanner();
}

bool UpdateAvailableInsertOverlay::event(QEvent* event)
{
    // The banner's size changes once it finds the release notice above it.
    if (event->type() == QEvent::LayoutRequest)
        placeBanner();
    return QWidget::event(event);
}

// An unbound banner has a 0 × 0 hint and so covers nothing.
void UpdateAvailableInsertOverlay::placeBanner()
{
    const QSize banner = m_banner->sizeHint();
    m_banner->setGeometry(
        (width() - banner.width()) / 2, m_topInset, banner.width(), banner.height());
    m_banner->raise();
}

} // namespace veloran
