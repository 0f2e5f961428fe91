#pragma once

#include "app/app_export.h"
#include "app/magnifier/magnifying_glass_layout.h"
#include "app/magnifier/widgets/magnifying_glass_content.h"
#include "app/widgets/navigator_observer.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

class QTouchEvent;
class QVariantAnimation;

namespace veloran {

class MagnifyingGlassCursor;
class MagnifyingGlassFrame;
class MagnifyingGlassPill;
class Navigator;

// The loupe itself: the lens (a disc that takes the pointer: drag inside to move, drag the
// rim to resize, pinch or Alt + wheel to change the magnification) with its content, and,
// as siblings it owns, the frame above the lens and the pill above the frame.
//
// Coordinates are those of the parent widget (the window it covers). The magnification,
// diameter and each tip key's tip are kept in MagnifyingGlassSession, so a new glass starts
// where the last one was.
class VELORAN_APP_EXPORT MagnifyingGlass : public QWidget, private NavigatorObserver
{
    Q_OBJECT

public:
    enum class DragKind { move, resize, pinch };

    // `cursor` is told where the lens is while the glass is on top (null: nobody is).
    MagnifyingGlass(std::optional<int> tipKey, const QRectF& areaRect, QWidget* area,
        MagnifyingGlassContentBuilder contentBuilder, std::shared_ptr<MagnifyingGlassCursor> cursor,
        QWidget* parent);
    ~MagnifyingGlass() override;

    // The area moved or changed size: the tip is kept inside it (not remembered).
    void setArea(const QRectF& areaRect, QWidget* area);
    // Replaces the content with one from `builder`.
    void setContentBuilder(MagnifyingGlassContentBuilder builder);

    const MagnifyingGlassLayout& layout() const { return m_layout; }
    QPointF tip() const { return m_tip; }
    QRectF areaRect() const { return m_areaRect; }
    double magnification() const;
    std::optional<DragKind> dragKind() const { return m_dragKind; }
    bool isSettling() const;
    MagnifyingGlassContent* content() const { return m_content; }
    MagnifyingGlassFrame* frame() const;
    MagnifyingGlassPill* pill() const;

    // Steps the magnification one step up or down when there is one.
    void stepMagnification(bool up);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // NavigatorObserver: the host's lens cursor only while nothing lies above the glass.
    void didPush(Route*, Route*) override { refresh(); }
    void didPop(Route*, Route*) override { refresh(); }
    void didFinishExit(Route*) override { }

    QPointF initialTip() const;
    void setTip(QPointF tip);
    void setMagnification(double magnification);
    std::optional<double> forcedAngle() const;
    QPointF toWindow(QPointF local) const;
    void startGesture(QPointF position, bool pinch, bool touch = false);
    void updateGesture(QPointF position);
    bool handleTouch(QTouchEvent* event);
    void endGesture();
    void updateHoverCursor(QPointF position);
    void applyCursor();
    bool isRouteCurrent() const;
    void refresh();

    std::optional<int> m_tipKey;
    QRectF m_areaRect;
    std::shared_ptr<MagnifyingGlassCursor> m_cursor;
    QPointer<QWidget> m_area;
    MagnifyingGlassContentBuilder m_contentBuilder;
    QPointer<Navigator> m_navigator;

    QPointF m_tip;
    MagnifyingGlassLayout m_layout;
    std::optional<DragKind> m_dragKind;
    std::optional<Qt::CursorShape> m_hoverCursor;
    double m_pinchStartMagnification = magnifying_glass::initialMagnification;
    double m_pinchScale = 1;
    double m_pinchStartDistance = 0;
    QPointF m_dragStartFocalPoint;
    QPointF m_dragStartTip;
    double m_resizeGrabOffset = 0;
    std::optional<double> m_heldAngle;
    QVariantAnimation* m_settle = nullptr;

    QPointer<MagnifyingGlassContent> m_content;
    QPointer<MagnifyingGlassFrame> m_frame;
    QPointer<MagnifyingGlassPill> m_pill;
};

} // namespace veloran
