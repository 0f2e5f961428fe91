#pragma once

#include "app/app_export.h"
#include "app/widgets/app_theme.h"

#include <QObject>
#include <functional>

class QWidget;

namespace veloran {

// Keeps colours that a widget takes from the theme (label palettes, icon pixmaps, text
// styles) in step with the theme in force for it: runs `apply` now, when the widget moves
// under another ancestor or is shown (a widget built before its ancestors joined the window
// finds its theme only then), and when the theme changes. Owned by the widget.
class VELORAN_APP_EXPORT ThemeFollower : public QObject
{
    Q_OBJECT

public:
    using Apply = std::function<void(const AppTheme& theme)>;

    ThemeFollower(QWidget* widget, Apply apply);

    // Runs `apply` with the theme in force now.
    void reapply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    Apply m_apply;
    bool m_applying = false;
};

// Tells every ThemeFollower that the application theme changed in place. The widgets' own
// palette changes are not enough: with an application style sheet in force Qt does not send
// them to every widget.
VELORAN_APP_EXPORT void announceAppThemeChange();

// Shorthand: a ThemeFollower owned by `widget`.
VELORAN_APP_EXPORT ThemeFollower* followTheme(QWidget* widget, ThemeFollower::Apply apply);

} // namespace veloran
