#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action.h"
#include "app/shortcuts/widgets/app_action_handlers.h"
#include "app/theme/icon_glyph.h"

#include <QList>
#include <QWidget>

namespace veloran {

// The bottom bar of a navigation popover: 64 high, its children in one centred row. It answers
// `actions` from the keyboard while its popover's route is the current one.
class VELORAN_APP_EXPORT NavigationPopoverBottomBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 64;

    NavigationPopoverBottomBar(
        AppActionCallbacks actions, const QList<QWidget*>& children, QWidget* parent = nullptr);

    AppActionHandlers* handlers() const { return m_handlers; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppActionHandlers* m_handlers;
};

// A tight row of popover buttons, 4 apart.
class VELORAN_APP_EXPORT NavigationPopoverButtonGroup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 4;

    explicit NavigationPopoverButtonGroup(
        const QList<QWidget*>& children, QWidget* parent = nullptr);
};

// One button of a bar's table: what it does, its icon and its label.
struct NavigationPopoverBarEntry
{
    AppAction action;
    IconGlyph icon;
    const char* label;
};

// An empty space of `width` between a bar's groups.
VELORAN_APP_EXPORT QWidget* navigationPopoverBarGap(int width);

} // namespace veloran
