#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <map>

class QScrollArea;
class QVariantAnimation;

namespace veloran {

class SideMenuDestination;
class SideMenuQuitRow;

// The shell's navigation drawer: a panel that slides in from the start edge over a scrim
// that covers the rest of the window. It lists the root destinations of appDestinations()
// (the "TO DO" ones disabled), grouped by dividers, and the quit row when asked. It only
// reports choices; the shell navigates and closes it. Built afresh each time it opens.
class VELORAN_APP_EXPORT SideMenu : public QWidget
{
    Q_OBJECT

public:
    static const QString headerText;
    static constexpr int panelWidth = 360;
    static constexpr int animationMs = 250;

    // Lies over `parent`, following its size; hidden until opened.
    explicit SideMenu(QWidget* parent);
    ~SideMenu() override;

    // From open() until close().
    bool isOpen() const { return m_open; }
    void open(int selectedIndex, bool showQuitRow);
    void close();

    QWidget* panel() const { return m_panel; }
    // The entry of a root destination while open; null otherwise.
    SideMenuDestination* destination(int index) const;
    SideMenuQuitRow* quitRow() const { return m_quitRow; }

signals:
    void destinationSelected(int index);
    void quitRequested();
    // Emitted as the drawer starts to open or to close.
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(int selectedIndex, bool showQuitRow);
    void setOpenness(qreal value);
    void placePanel();

    bool m_open = false;
    qreal m_openness = 0;
    QVariantAnimation* m_animation;
    QWidget* m_panel;
    QScrollArea* m_scroll;
    std::map<int, SideMenuDestination*> m_destinations;
    SideMenuQuitRow* m_quitRow = nullptr;
    QPointer<QWidget> m_previousFocus;
};

} // namespace veloran
