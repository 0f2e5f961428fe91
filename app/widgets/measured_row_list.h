#pragma once

#include "app/app_export.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QMap>
#include <functional>

class QVariantAnimation;

namespace veloran {

// A scrolling list of rows measured ahead: each row sits at its measured offset with its
// measured height, and widgets are made only for the rows in view, so no row is laid out to
// learn its height. Offsets are logical pixels from the top of the first row.
class VELORAN_APP_EXPORT MeasuredRowList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Where the rows are: their offsets, their extents (height plus the gap below) and the
    // whole measured height, read afresh at every placement.
    struct Rows
    {
        std::function<const QList<double>&()> offsets;
        std::function<const QList<double>&()> extents;
        std::function<double()> measuredHeight;
    };
    // Makes the widget of a row; it is shown with the row's extent less the gap below it.
    using RowFactory = std::function<QWidget*(int row, QWidget* parent)>;
    static constexpr int rowGap = 2;

    MeasuredRowList(Rows rows, RowFactory factory, QWidget* parent);
    ~MeasuredRowList() override;

    // Places the rows again after the measured rows changed; `contentChanged` drops the widgets
    // made so far (their rows now show other results).
    void placeRows(bool contentChanged = false);
    // The made widgets of the rows in view.
    const QMap<int, QWidget*>& rowWidgets() const { return m_widgets; }

    double scrollOffset() const;
    double maxScrollOffset() const;
    double viewportHeight() const;
    void jumpTo(double offset);
    // Scrolls over 300 ms, decelerating, to the offset clamped into the list.
    void animateTo(double offset);
    bool isAnimating() const;

signals:
    // The list's width changed: its rows need measuring again.
    void widthChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    void placeVisible();
    static void dropWidgets(const QMap<int, QWidget*>& widgets);

    Rows m_rows;
    RowFactory m_factory;
    QMap<int, QWidget*> m_widgets;
    QVariantAnimation* m_animation;
};

} // namespace veloran
