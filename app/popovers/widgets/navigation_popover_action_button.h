#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/theme/icon_glyph.h"

#include <QMetaObject>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace veloran {

class AutoDismissTooltip;

// An icon button's icon, label and action.
struct NavigationPopoverAction
{
    IconGlyph icon;
    QString label;
    AppAction action;

    // The label with the action's first shortcut in parentheses, or the bare label.
    QString tooltip(const QWidget* context) const;
};

// An icon button of a navigation popover, tied to an action. When enabled, a click is its
// `clicked` signal and, when it `opensPopover`, a long press or a right click is its
// `popoverRequested` signal (the button is the popover's anchor); its tooltip then adds
// `popoverHint` on a second line.
class VELORAN_APP_EXPORT NavigationPopoverActionButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int buttonSize = 40;
    static constexpr int longPressMs = 500;

    struct Config
    {
        NavigationPopoverAction action;
        bool enabled = false;
        bool opensPopover = false;
        std::optional<QString> popoverHint;
    };

    explicit NavigationPopoverActionButton(Config config, QWidget* parent = nullptr);

    const Config& config() const { return m_config; }
    void setConfig(Config config);
    QString tooltipText() const;

signals:
    // A long press or a right click while the button opens a popover.
    void popoverRequested();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool opensPopoverNow() const;
    void refresh();
    void followShortcuts();
    void openPopover();

    Config m_config;
    AutoDismissTooltip* m_tooltip;
    QTimer m_longPress;
    bool m_longPressed = false;
    QMetaObject::Connection m_shortcutsChanged;
};

} // namespace veloran
