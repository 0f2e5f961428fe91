#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace veloran {

class ZoomPopoverSlider;
class ZoomTarget;

// Sets the zoom of a ZoomTarget: a percent field, a logarithmic slider (5 % steps, 1 % with
// Option or while dragging far above or below it, at a quarter of the pointer's speed) and, when
// the target offers them, "Fit" buttons. It follows the target but rebuilds only when the zoom,
// its limits or the fits change. The target must outlive the body or be deleted with it.
class VELORAN_APP_EXPORT ZoomPopoverBody : public QWidget
{
    Q_OBJECT

public:
    static constexpr int percentFieldWidth = 84;
    static constexpr int gap = 10;
    static constexpr int captionHeight = 16;
    static constexpr int fitsRowHeight = 48;
    // Between the panel's edges and its content, as the slider keeps around its track.
    static constexpr int panelPadding = 12;
    static constexpr double coarseStepPercent = 5;
    static constexpr double fineStepPercent = 1;

    explicit ZoomPopoverBody(ZoomTarget* target, QWidget* parent = nullptr);
    ~ZoomPopoverBody() override;

    QLineEdit* percentField() const { return m_field; }
    ZoomPopoverSlider* slider() const { return m_slider; }
    QList<QPushButton*> fitButtons() const { return m_fitButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the panel shows; a target notification that changes none of it changes nothing.
    struct ZoomState
    {
        std::optional<double> zoom; // none while the target is not ready
        double minZoom = 1;
        double maxZoom = 1;
        QList<std::pair<QString, double>> fits;
        bool operator==(const ZoomState&) const = default;
    };

    ZoomState currentState() const;
    double stepPercent(bool fine, Qt::KeyboardModifiers modifiers) const;
    void zoomToSliderValue(double value, bool fine, Qt::KeyboardModifiers modifiers);
    static double sliderValueAt(qreal x);
    void handleTapUp(qreal x, Qt::KeyboardModifiers modifiers);
    void handleDragStart(qreal x, Qt::KeyboardModifiers modifiers);
    void handleDragUpdate(qreal y, qreal dx, Qt::KeyboardModifiers modifiers);
    void handleSliderArrow(bool up, Qt::KeyboardModifiers modifiers);
    void applyFieldValue();
    QCoro::Task<> setZoomThenShow(double zoom);
    void showZoomInField();
    void handleZoomChanged();
    void rebuild();
    void rebuildFits();
    void applyFit(QPushButton* button);
    QWidget* captioned(QWidget* child, const QString& caption);
    void applyTheme(QWidget* widget) const;

    QPointer<ZoomTarget> m_target;
    QLineEdit* m_field = nullptr;
    ZoomPopoverSlider* m_slider = nullptr;
    QWidget* m_fitsRow = nullptr;
    QHBoxLayout* m_fitsLayout = nullptr;
    QList<QPushButton*> m_fitButtons;
    QList<QWidget*> m_captions;
    QString m_shownFieldText;
    double m_dragValue = 0;
    ZoomState m_shownState;
    std::optional<QSize> m_windowSize;
    QPointer<QWidget> m_window;
};

// Opens the zoom popover above `anchor` in the application theme of the opposite brightness.
// Completes once it has closed. The target must outlive the popover's route or be deleted
// before its body.
VELORAN_APP_EXPORT QCoro::Task<> showZoomPopover(QWidget* anchor, ZoomTarget* target);

} // namespace veloran
