#pragma once

#include "app/widgets/overflow_navigation_rail.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace veloran {

// One entry of the More menu.
class OverflowNavigationRailMenuItem : public QAbstractButton
{
    Q_OBJECT
public:
    OverflowNavigationRailMenuItem(
        int position, RailIconPainter icon, const QString& label, bool selected, QWidget* parent);

    int position() const { return m_position; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_position;
    RailIconPainter m_icon;
    bool m_selected;
};

// The menu of the entries that do not fit the rail. It lies on the window's overlay (a child
// of the top-level widget, not a popup window), closes on a press outside it or Escape, and
// moves the focus between its items with the arrow keys.
class OverflowNavigationRailMenu : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        int position;
        RailIconPainter icon;
        QString label;
        bool dividerBefore;
        bool selected;
    };

    // `anchorOwner`: presses on it do not count as outside (it toggles the menu itself).
    OverflowNavigationRailMenu(const QList<Item>& items, QWidget* anchorOwner, QWidget* window);
    ~OverflowNavigationRailMenu() override;

    // Places the menu's top-left corner at `pos` (window coordinates), kept inside the window.
    void placeAt(const QPoint& pos);
    OverflowNavigationRailMenuItem* item(int position) const;
    QList<OverflowNavigationRailMenuItem*> items() const { return m_items; }

signals:
    void itemPicked(int position);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveFocus(int step);

    QList<OverflowNavigationRailMenuItem*> m_items;
    QPointer<QWidget> m_anchorOwner;
};

} // namespace veloran
