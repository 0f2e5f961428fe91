#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace veloran {

// The small stadium beside the lens: the magnification with − and + buttons. A button whose
// step does not exist is disabled. A theme change passes its fill and outline from the old
// colours to the new ones in 200 ms.
class VELORAN_APP_EXPORT MagnifyingGlassPill : public QWidget
{
    Q_OBJECT

public:
    explicit MagnifyingGlassPill(QWidget* parent);

    void setMagnification(double magnification);
    QToolButton* lessButton() const { return m_less; }
    QToolButton* moreButton() const { return m_more; }
    QLabel* label() const { return m_label; }
    // The colours painted now, and their animation.
    QColor fillColor() const;
    QColor outlineColor() const;
    QVariantAnimation* colorAnimation() const { return m_colors; }

signals:
    void lessRequested();
    void moreRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    QToolButton* m_less;
    QLabel* m_label;
    QToolButton* m_more;
    QVariantAnimation* m_colors;
    QColor m_fromFill;
    QColor m_fromOutline;
    QColor m_fill;
    QColor m_outline;
};

} // namespace veloran
