#pragma once

#include "app/app_export.h"
#include "app/shortcuts/app_action_handlers.h"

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

} // namespace veloran
