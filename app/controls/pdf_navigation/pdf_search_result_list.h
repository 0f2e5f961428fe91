#pragma once

#include "app/app_export.h"

#include <QAbstractScrollArea>
#include <QMap>
#include <functional>

class QVariantAnimation;

namespace veloran {

class PdfSearchResultRows;

// The scrolling list of the search tab. It shows exactly the measured rows of a
// PdfSearchResultRows, each at its measured offset and height, and makes widgets only for
// the rows in view, so it never lays a row out to learn its height. Offsets are in logical
// pixels from the top of the first row.
class VELORAN_APP_EXPORT PdfSearchResultList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Makes the widget of a row; it is shown with the row's extent less the gap below it.
    using RowFactory = std::function<QWidget*(int row, QWidget* parent)>;
    static constexpr int rowGap = 2;

    PdfSearchResultList(const PdfSearchResultRows* rows, RowFactory factory, QWidget* parent);
    ~PdfSearchResultList() override;

    // Places the rows again after the measured rows changed; `contentChanged` drops the widgets
    // made so far (their rows now show other results).
    void placeRows(bool contentChanged = false);
    // The made widgets of the rows in view.
    const QMap<int, QWidget*>& rowWidgets() const { return m_widgets; }

    double scrollOffset() const;
    void jumpTo(double offset);
    // Scrolls over 300 ms, decelerating.
    void animateTo(double offset);
    double viewportHeight() const;

signals:
    // The list's size changed: its rows may need measuring again.
    void layoutPass();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    void placeVisible();

    const PdfSearchResultRows* m_rows;
    RowFactory m_factory;
    QMap<int, QWidget*> m_widgets;
    QVariantAnimation* m_animation;
};

} // namespace veloran
