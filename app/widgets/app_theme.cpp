/*
 * Builds a theme as a plain value and finds the one in force for a widget. The colour scheme comes
 * first, and the hint style, palette and style sheet are derived from it once, so changing the
 * scheme afterwards does not update them. attachAppTheme records a pointer on a host widget and
 * appThemeOf looks it up from a descendant, with one shared light theme as the fallback.
 */
#include "app/widgets/app_theme.h"

#include "app/theme/application_constants.h"
#include "app/theme/standard_controls_style.h"
#include "app/widgets/widget_scope.h"

#include <QWidget>

namespace veloran {

namespace {

struct AppThemeTag
{
    static constexpr const char* propertyName = "veloran.appTheme";
};
using AppThemeScope = WidgetScope<AppThemeTag, AppTheme>;

// Writes the channels as 0 to 255 and the alpha as a fraction with three decimals, so an opacity
// of 0.38 becomes 0.380. QString::number ignores the locale, which keeps the decimal separator a
// point.
QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

QPalette buildPalette(const AppColorScheme& s, const TextStyle& hint)
{
    QPalette p;
    const QColor disabled = withOpacity(s.onSurface, 0.38);
    // Active and Inactive get the same colours, so widgets look alike in a background window.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, s.surface);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, s.surface);
        p.setColor(group, QPalette::AlternateBase, s.surfaceContainer);
        p.setColor(group, QPalette::Text, s.onSurface);
        // The hint style's own colour wins; the scheme's colour is used only when the style sets
        // none.
        p.setColor(group, QPalette::PlaceholderText, hint.color.value_or(s.onSurfaceVariant));
        p.setColor(group, QPalette::Button, s.surfaceContainerLow);
        // Buttons label themselves in the primary colour; AppStyle::drawControl swaps this role
        // for Text when it draws a combo box's label.
        p.setColor(group, QPalette::ButtonText, s.primary);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, s.inverseOnSurface);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.tertiary);
        p.setColor(group, QPalette::Light, s.surfaceBright);
        p.setColor(group, QPalette::Midlight, s.surfaceContainerHigh);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        // AppStyle draws the resting outline of its fields with this role.
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, s.shadow);
    }
    // Has to follow the loop, which writes these roles for the Disabled group too and would
    // overwrite the faded colour.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Joins separate fragments, each with its own numbering of placeholders. The colours are written
// in as text, so another scheme needs a new sheet.
QString buildStyleSheet(const AppColorScheme& s)
{
    const QString disabledFg = css(withOpacity(s.onSurface, 0.38));
    const QString disabledBg = css(withOpacity(s.onSurface, 0.12));
    QString sheet;
    sheet += QStringLiteral(
        "QToolTip { color: %1; background-color: %2; border: none; border-radius: 4px;"
        " padding: 4px 8px; }\n")
                 .arg(css(s.inverseOnSurface), css(s.inverseSurface));
    // Buttons pick their look with the dynamic property buttonStyle.
    sheet += QStringLiteral(
        "QPushButton[buttonStyle] { min-height: 40px; border-radius: 20px;"
        " padding: 0px 24px; font-weight: 500; }\n"
        "QPushButton[buttonStyle=\"filled\"] { color: %1; background-color: %2;"
        " border: none; }\n"
        "QPushButton[buttonStyle=\"filled\"]:hover { background-color: %3; }\n"
        "QPushButton[buttonStyle=\"filled\"]:disabled { color: %4; background-color: %5; }\n")
                 .arg(css(s.onPrimary), css(s.primary), css(overlay(s.primary, s.onPrimary, 0.08)),
                     disabledFg, disabledBg);
    // These rules must come after the shared buttonStyle rule: both are equally specific, so the
    // later one wins and the text button gets 12 px of side padding instead of 24. Both looks
    // share the placeholders for foreground, hover and disabled colours.
    sheet += QStringLiteral(
        "QPushButton[buttonStyle=\"text\"] { color: %1; background-color: transparent;"
        " border: none; padding: 0px 12px; }\n"
        "QPushButton[buttonStyle=\"text\"]:hover { background-color: %2; }\n"
        "QPushButton[buttonStyle=\"text\"]:disabled { color: %3; }\n"
        "QPushButton[buttonStyle=\"outlined\"] { color: %1; background-color: transparent;"
        " border: 1px solid %4; }\n"
        "QPushButton[buttonStyle=\"outlined\"]:hover { background-color: %2; }\n"
        "QPushButton[buttonStyle=\"outlined\"]:disabled { color: %3; border-color: %5; }\n")
                 .arg(css(s.primary), css(withOpacity(s.primary, 0.08)), disabledFg, css(s.outline),
                     disabledBg);
    // Icon buttons: round, transparent, with the state layer of the on-surface colour.
    sheet += QStringLiteral(
        "QToolButton[iconButton=\"true\"] { border: none; background-color: transparent;"
        " border-radius: %3px; padding: 0px; }\n"
        "QToolButton[iconButton=\"true\"]:hover { background-color: %1; }\n"
        "QToolButton[iconButton=\"true\"]:pressed { background-color: %2; }\n")
                 .arg(css(withOpacity(s.onSurface, 0.08)), css(withOpacity(s.onSurface, 0.12)))
                 .arg(20);
    // Added last, so its rules win over equally specific ones above.
    sheet += standardControlsStyleSheet(s);
    return sheet;
}

} // namespace

QColor AppTheme::selectionColor() const
{
    return withOpacity(colorScheme.primary, 0.4);
}

QColor AppTheme::disabledColor() const
{
    // The same 38 % is written out in buildPalette and buildStyleSheet; change all three together
    // to keep disabled controls alike.
    return withOpacity(colorScheme.onSurface, 0.38);
}

AppTheme buildAppTheme(Brightness brightness)
{
    AppTheme theme;
    theme.colorScheme = AppColorScheme::fromSeed(brightness);
    theme.inputHintStyle = ApplicationConstants::searchHintStyle(theme.colorScheme);
    // Both times are in milliseconds. AutoDismissTooltip adds them up, so a tip goes 7000 ms after
    // the pointer enters.
    theme.tooltipWaitDurationMs = 2000;
    theme.tooltipShowDurationMs = 5000;
    theme.palette = buildPalette(theme.colorScheme, theme.inputHintStyle);
    theme.styleSheet = buildStyleSheet(theme.colorScheme);
    return theme;
}

QColor popoverBackgroundColor(const AppTheme& theme)
{
    const QColor high = theme.colorScheme.surfaceContainerHigh;
    // A default-constructed QColor is invalid, so a scheme that leaves this colour unset falls
    // back to the plain surface.
    return high.isValid() ? high : theme.colorScheme.surface;
}

QColor popoverBorderColor(const AppTheme& theme)
{
    return theme.brightness() == Brightness::light ? withOpacity(Qt::black, 0.4)
                                                   : withOpacity(Qt::white, 0.4);
}

// Returns a reference to the attached theme itself, not a copy, so it is good only as long as that
// theme lives.
const AppTheme& appThemeOf(const QWidget* widget)
{
    if (const AppTheme* theme = AppThemeScope::find(widget))
        return *theme;
    // Built at the first lookup that finds no theme, then shared by all later ones until the
    // program ends.
    static const AppTheme fallback = buildAppTheme(Brightness::light);
    return fallback;
}

void attachAppTheme(QWidget* host, const AppTheme* theme)
{
    // The cast only satisfies the scope's pointer type; appThemeOf hands the theme out as const
    // again. The theme must outlive its attachment.
    if (theme)
        AppThemeScope::attach(host, const_cast<AppTheme*>(theme));
    else
        AppThemeScope::detach(host);
}

} // namespace veloran
