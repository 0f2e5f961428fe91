#pragma once

#include "app/app_export.h"

#include <QToolButton>

namespace veloran {

class AppActionHandlers;

// The app-bar button that resets every setting after a confirmation. Enabled, and answering
// the Reset All Settings action, while some setting differs from its factory default.
class VELORAN_APP_EXPORT ResetAllSettingsButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ResetAllSettingsButton(QWidget* parent = nullptr);

    // Asks for a confirmation, then resets every group.
    void confirmAndReset();

private:
    void refresh();

    AppActionHandlers* m_handlers;
};

} // namespace veloran
