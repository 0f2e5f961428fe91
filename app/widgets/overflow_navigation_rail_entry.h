#pragma once

#include "app/widgets/overflow_navigation_rail.h"

#include <QAbstractButton>

namespace veloran {

// One entry of the rail (a destination or More): the icon in its box of `minWidth`, the
// stadium indicator behind it when selected, and the label beside it while extended.
class AutoDismissTooltip;

class VELORAN_APP_EXPORT OverflowNavigationRailEntry : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OverflowNavigationRailEntry(QWidget* parent = nullptr);

    void setIcons(RailIconPainter icon, RailIconPainter selectedIcon);
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setRailTooltip(const QString& tooltip);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // `extension` from 0 (collapsed) to 1 (extended); the tooltip shows only while collapsed.
    void setExtension(qreal extension, qreal minWidth, const QFont& labelFont);
    // Space above the entry's own box (the gap before a group).
    void setTopPadding(qreal padding);

signals:
    // `byKey`: activated with Enter, Space or Select rather than the pointer.
    void activated(bool byKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    AutoDismissTooltip* m_tooltipControl;
    RailIconPainter m_icon;
    RailIconPainter m_selectedIcon;
    QString m_label;
    QString m_tooltip;
    bool m_selected = false;
    bool m_byKey = false;
    qreal m_extension = 0;
    qreal m_minWidth = 80;
    qreal m_topPadding = 0;
    QFont m_labelFont;
};

// Keys that activate a focused control as a press would.
bool isActivationKey(int key);

} // namespace veloran
