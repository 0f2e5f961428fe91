#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/theme/icon_glyph.h"

#include <QToolButton>
#include <optional>

namespace veloran {

class AutoDismissTooltip;

// A round icon button of the app bar. Its tooltip is the label followed by the first shortcut
// of its action, when it has one; refreshHint() reads the shortcut again.
class VELORAN_APP_EXPORT AppBarButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int buttonSize = 40;
    static constexpr int glyphSize = 24;

    AppBarButton(IconGlyph glyph, const QString& label, std::optional<AppAction> action = {},
        QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    std::optional<AppAction> action() const { return m_action; }
    // The action whose shortcut the tooltip shows.
    void setAction(std::optional<AppAction> action);
    // The glyph drawn filled, for an "on" state.
    void setFilled(bool filled);
    bool isFilled() const { return m_fill == IconFill::filled; }
    // The icon's colour role: on-surface for the leading button, on-surface-variant otherwise.
    void setLeading(bool leading);

    QString tooltipText() const;
    void refreshHint();

protected:
    bool event(QEvent* event) override;

private:
    void refreshIcon();

    IconGlyph m_glyph;
    IconFill m_fill = IconFill::outlined;
    QString m_label;
    std::optional<AppAction> m_action;
    bool m_leading = false;
    AutoDismissTooltip* m_tooltip;
};

} // namespace veloran
