#pragma once

#include "app/app_export.h"

#include <QAbstractScrollArea>
#include <QMap>
#include <functional>

class QVariantAnimation;

namespace veloran {

class WebSearchResultExtents;

// The scrolling result list of the web search tab. It shows the measured rows of a
// WebSearchResultExtents, each at its measured offset and height, and makes widgets only for
// the rows in view. Offsets are logical pixels from the top of the first row.
class VELORAN_APP_EXPORT WebSearchResultList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using RowFactory = std::function<QWidget*(int index, QWidget* parent)>;
    static constexpr int rowGap = 2;

    WebSearchResultList(const WebSearchResultExtents* extents, RowFactory factory, QWidget* parent);
    ~WebSearchResultList() override;

    // Places the rows again after the measured rows changed; `contentChanged` drops the
    // widgets made so far.
    void placeRows(bool contentChanged = false);
    const QMap<int, QWidget*>& rowWidgets() const { return m_widgets; }

    double scrollOffset() const;
    double maxScrollOffset() const;
    double viewportHeight() const;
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

    const WebSearchResultExtents* m_extents;
    RowFactory m_factory;
    QMap<int, QWidget*> m_widgets;
    QVariantAnimation* m_animation;
};

} // namespace veloran
