#pragma once

#include "app/app_export.h"

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace veloran {

// The picture of a tab-page change: the page left slides out to one side while the page
// chosen slides in from the other. It only paints, over the pages: the chosen page is already
// in place below it and takes every click and key from the first moment, so nothing the user
// does during the slide is lost. It deletes itself when the slide ends.
class VELORAN_APP_EXPORT TabPageTransition : public QWidget
{
    Q_OBJECT

public:
    static constexpr int durationMs = 300;

    // Over `pages` (a sibling's area in `parent`): `from` leaves, `to` arrives; forward moves
    // towards a later tab (the new page comes in from the right).
    TabPageTransition(QPixmap from, QPixmap to, bool forward, QWidget* pages, QWidget* parent);

    // 0 at the start, 1 at the end.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_from;
    QPixmap m_to;
    bool m_forward;
    qreal m_progress = 0;
    QVariantAnimation* m_animation;
};

} // namespace veloran
