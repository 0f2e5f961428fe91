#include "app/theme/standard_controls_style.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace veloran {

namespace {

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// Replaces each "@name" in `rules` with its colour. Longer names first, so that "@onSurface"
// is not read as "@on" followed by "Surface".
QString withColours(QString rules, const QList<std::pair<QString, QColor>>& colours)
{
    QList<std::pair<QString, QColor>> sorted = colours;
    std::sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [name, colour] : sorted)
        rules.replace(QLatin1Char('@') + name, css(colour));
    return rules;
}

// Scroll bars: a thin rounded handle on a clear track, no arrow buttons; the handle darkens
// under the pointer and while dragged.
constexpr auto scrollBarRules = R"(
QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; border: none; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; border: none; }
QScrollBar::handle { background: @handle; border-radius: 4px; border: none; }
QScrollBar::handle:vertical { min-height: 32px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:horizontal { min-width: 32px; margin: 2px 2px 2px 2px; }
QScrollBar::handle:hover { background: @handleHover; }
QScrollBar::handle:pressed { background: @handlePressed; }
QScrollBar::handle:disabled { background: @disabledContainer; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none;
    background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QAbstractScrollArea::corner { background: transparent; border: none; }
)";

// Outlined fields: line edits with a frame and text areas (the application style draws combo
// and spin boxes the same way). The outline darkens under the pointer and turns into a
// primary ring with the focus.
constexpr auto fieldRules = R"(
QLineEdit[frame="true"], QPlainTextEdit, QTextEdit {
    color: @onSurface; background-color: transparent; border: 1px solid @outline;
    border-radius: 4px; selection-background-color: @selection; selection-color: @onSurface; }
QLineEdit[frame="true"] { min-height: 38px; padding: 0px 12px; }
QLineEdit[frame="true"]:hover, QPlainTextEdit:hover, QTextEdit:hover { border-color: @onSurface; }
QLineEdit[frame="true"]:focus, QPlainTextEdit:focus, QTextEdit:focus {
    border: 2px solid @primary; }
QLineEdit[frame="true"]:focus { padding: 0px 11px; }
QLineEdit[frame="true"]:disabled, QPlainTextEdit:disabled, QTextEdit:disabled {
    color: @disabled; border-color: @disabledContainer; }
QAbstractSpinBox { min-height: 36px; min-width: 80px; }
QComboBox QAbstractItemView { color: @onSurface; background-color: @menu;
    border: 1px solid @outlineVariant; padding: 4px 0px; outline: none;
    selection-background-color: @hoverLayer; selection-color: @onSurface; }
QComboBox QAbstractItemView::item { min-height: 40px; padding: 0px 12px; }
)";

// Push buttons without a button style of the application's own: outlined pills in the
// primary colour, with state layers. Keyboard focus is the application's laid ring.
constexpr auto pushButtonRules = R"(
QPushButton { min-height: 40px; border-radius: 20px; padding: 0px 24px; font-weight: 500;
    color: @primary; background-color: transparent; border: 1px solid @outline; }
QPushButton:hover { background-color: @primaryHover; }
QPushButton:pressed { background-color: @primaryPressed; }
QPushButton:disabled { color: @disabled; border-color: @disabledContainer;
    background-color: transparent; }
QPushButton[buttonStyle="filled"]:pressed { background-color: @filledPressed; }
QPushButton[buttonStyle="text"]:pressed, QPushButton[buttonStyle="outlined"]:pressed {
    background-color: @primaryPressed; }
)";

// Menus (the window's menu bar and its menus, context menus): the menu surface, rows with a
// hover layer, and outline-variant separators.
constexpr auto menuRules = R"(
QMenuBar { color: @onSurface; background-color: @surface; }
QMenuBar::item { padding: 4px 10px; background: transparent; border-radius: 4px; }
QMenuBar::item:selected { background: @hoverLayer; }
QMenuBar::item:pressed { background: @pressedLayer; }
QMenu { color: @onSurface; background-color: @menu; border: 1px solid @outlineVariant;
    padding: 8px 0px; }
QMenu::item { padding: 8px 32px 8px 16px; background: transparent; }
QMenu::item:selected { background: @hoverLayer; }
QMenu::item:disabled { color: @disabled; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 8px 0px; }
)";

// Tabs: the theme's primary tabs, text on the surface with a primary indicator under the
// selected one, a hover layer, and a divider under the row instead of a framed pane.
constexpr auto tabRules = R"(
QTabWidget::pane { border: none; border-top: 1px solid @outlineVariant; top: -1px; }
QTabWidget::tab-bar { left: 0px; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { color: @onSurfaceVariant; background: transparent; border: none;
    border-bottom: 2px solid transparent; padding: 8px 16px; margin: 0px; min-width: 48px; }
QTabBar::tab:hover { background: @hoverLayer; }
QTabBar::tab:pressed { background: @pressedLayer; }
QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary; }
QTabBar::tab:disabled { color: @disabled; }
)";

// Progress bars: a primary indicator on a rounded track; item views: selection and the
// hover layer of the theme, no dotted focus rectangle.
constexpr auto progressAndViewRules = R"(
QProgressBar { color: @onSurface; background-color: @track; border: none; border-radius: 2px;
    text-align: center; }
QProgressBar::chunk { background-color: @primary; border-radius: 2px; }
QAbstractItemView { selection-background-color: @secondaryContainer;
    selection-color: @onSecondaryContainer; outline: none; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabled; }
)";

} // namespace

QString standardControlsStyleSheet(const AppColorScheme& s)
{
    const QList<std::pair<QString, QColor>> colours = {
        {QStringLiteral("onSurface"), s.onSurface},
        {QStringLiteral("surface"), s.surface},
        {QStringLiteral("outline"), s.outline},
        {QStringLiteral("outlineVariant"), s.outlineVariant},
        {QStringLiteral("primary"), s.primary},
        {QStringLiteral("secondary"), s.secondary},
        {QStringLiteral("secondaryContainer"), s.secondaryContainer},
        {QStringLiteral("onSecondaryContainer"), s.onSecondaryContainer},
        {QStringLiteral("menu"), s.surfaceContainer},
        {QStringLiteral("track"), s.surfaceContainerHighest},
        {QStringLiteral("selection"), withOpacity(s.primary, 0.4)},
        {QStringLiteral("disabled"), withOpacity(s.onSurface, 0.38)},
        {QStringLiteral("disabledContainer"), withOpacity(s.onSurface, 0.12)},
        {QStringLiteral("hoverLayer"), withOpacity(s.onSurface, 0.08)},
        {QStringLiteral("pressedLayer"), withOpacity(s.onSurface, 0.12)},
        {QStringLiteral("primaryHover"), withOpacity(s.primary, 0.08)},
        {QStringLiteral("primaryPressed"), withOpacity(s.primary, 0.12)},
        {QStringLiteral("filledPressed"), overlay(s.primary, s.onPrimary, 0.12)},
        {QStringLiteral("handle"), withOpacity(s.onSurfaceVariant, 0.45)},
        {QStringLiteral("handleHover"), withOpacity(s.onSurfaceVariant, 0.7)},
        {QStringLiteral("handlePressed"), s.onSurfaceVariant},
    };
    QString sheet;
    for (const char* rules :
        {scrollBarRules, fieldRules, pushButtonRules, menuRules, tabRules, progressAndViewRules})
        sheet += withColours(QString::fromLatin1(rules), colours);
    return sheet;
}

} // namespace veloran
