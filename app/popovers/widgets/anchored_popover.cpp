#include "app/popovers/widgets/anchored_popover.h"

#include "app/popovers/widgets/anchored_popover_frame.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_route.h"

#include <QWidget>
#include <memory>

namespace veloran {

namespace {

// The modal route that carries a popover: a transparent barrier that closes it, 200 ms in and
// out, the panel laid out next to its anchor. The route's value runs linearly; the panel grows
// with it and fades along its own curve.
class PdfNavigationPopoverRoute : public OverlayRoute
{
public:
    explicit PdfNavigationPopoverRoute(PdfNavigationPopoverRequest request)
        : OverlayRoute(Qt::transparent, true, anchoredPopoverTransitionMs)
        , m_request(std::move(request))
        , m_anchor(m_request.context)
    {
        setObjectName(QStringLiteral("anchoredPopoverRoute"));
    }

protected:
    QWidget* buildContent(QWidget* parent) override
    {
        auto* frame = new AnchoredPopoverFrame(m_anchor,
            {m_request.backgroundColor, m_request.borderColor, m_request.direction}, parent);
        QPointer<PdfNavigationPopoverRoute> self(this);
        QObject::connect(frame, &AnchoredPopoverFrame::outsidePressed, this, [self] {
            if (self && self->isCurrentRoute() && self->navigator())
                self->navigator()->maybePopRoute(self);
        });
        if (m_request.bodyBuilder)
            frame->setBody(m_request.bodyBuilder(frame));
        m_frame = frame;
        return frame;
    }

    void layoutContent(QWidget*, const QRect& area) override
    {
        if (!m_frame)
            return;
        m_frame->place(area);
        // The window's size changed (or the panel was just shown): follow the anchor again.
        m_frame->startFollowing();
    }

    void applyAnimationValue(qreal value) override
    {
        if (m_frame)
            m_frame->setTransitionValue(value);
    }

    QEasingCurve transitionCurve() const override { return QEasingCurve::Linear; }

private:
    PdfNavigationPopoverRequest m_request;
    QPointer<QWidget> m_anchor;
    QPointer<AnchoredPopoverFrame> m_frame;
};

} // namespace

QCoro::Task<QVariant> showPdfNavigationPopover(PdfNavigationPopoverRequest request)
{
    Navigator* navigator = Navigator::maybeOf(request.context);
    if (!navigator)
        co_return QVariant();
    // The navigator gives the focus back to what had it at the push: the document or web page
    // being read, so its keys work again once the popover closes (the anchors take no focus
    // on a click).
    auto route = std::make_unique<PdfNavigationPopoverRoute>(std::move(request));
    QCoro::Task<QVariant> closed = navigator->pushAndWait(std::move(route));
    co_return co_await std::move(closed);
}

bool isAnchoredPopoverRoute(const Route* route)
{
    return dynamic_cast<const PdfNavigationPopoverRoute*>(route) != nullptr;
}

PdfNavigationPopoverRequest themedPopoverRequest(
    QWidget* anchor, const AppTheme& theme, AnchoredPopoverSide side)
{
    PdfNavigationPopoverRequest request;
    request.context = anchor;
    request.direction = side;
    request.backgroundColor = popoverBackgroundColor(theme);
    request.borderColor = popoverBorderColor(theme);
    return request;
}

bool DismissPdfNavigationPopoverAction::invoke() const
{
    Navigator* navigator = Navigator::maybeOf(m_context);
    return navigator && navigator->maybePop();
}

} // namespace veloran
