#pragma once

#include "app/app_export.h"
#include "app/popovers/anchored_popover_placement.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsEffect;
class QScrollArea;

namespace veloran {

// The panel of an anchored popover: fills and outlines the body with its arrow, places itself
// next to its anchor inside its parent (the route's full-window layer) and follows the anchor
// while it moves. Only the body takes clicks: a press on the arrow band counts as outside.
class VELORAN_APP_EXPORT AnchoredPopoverFrame : public QWidget
{
    Q_OBJECT

public:
    // Interval of one followed frame.
    static constexpr int followFrameMs = 16;

    struct Style
    {
        QColor background;
        // Invalid: no border.
        QColor border;
        std::optional<AnchoredPopoverSide> side;
    };

    AnchoredPopoverFrame(QWidget* anchor, Style style, QWidget* parent);
    ~AnchoredPopoverFrame() override;

    // Takes the body (reparented) as the content. Where the panel is given less room than the
    // body needs, the body scrolls.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }

    // Measures the anchor and lays the panel out in `area` (window coordinates of the parent).
    void place(const QRect& area);
    // Re-measures the anchor after every frame until it has held still for two frames in a row.
    void startFollowing();
    bool isFollowing() const { return m_followFramesLeft > 0; }

    // The opening and closing transition, 0 … 1: the panel grows out of the arrow's tip and
    // fades in along an ease-out curve.
    void setTransitionValue(qreal value);

    const AnchoredPopoverPlacement& placement() const { return m_placement; }
    // The anchor's rectangle as last measured (empty at the origin before the first measure).
    QRectF anchorRect() const { return m_anchorRect; }

signals:
    // A press outside the body.
    void outsidePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Border;
    class GrowEffect;

    bool measureAnchor();
    void layoutPanel();
    void followFrame();
    QRectF bodyInFrame() const;

    QPointer<QWidget> m_anchor;
    Style m_style;
    QPointer<QWidget> m_body;
    QScrollArea* m_scroll;
    Border* m_border;
    GrowEffect* m_effect = nullptr;
    QRect m_area;
    QRectF m_anchorRect;
    AnchoredPopoverPlacement m_placement;
    QPointF m_frameOrigin;
    int m_followFramesLeft = 0;
    QTimer m_followTimer;
};

} // namespace veloran
