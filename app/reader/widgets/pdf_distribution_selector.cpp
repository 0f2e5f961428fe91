/*
 * Draws a row of joined buttons for choosing a page distribution. One static list sets the order,
 * and the index in it is also the button's id in the group and the position of its tooltip, so the
 * three must stay in step. A click passes through the group and goes out as distributionChosen();
 * the selection moves when the owner calls setSelected(). Theme and shortcuts are looked up from
 * the widget's place in the tree, so colours and hints are refreshed when it is shown.
 */
#include "app/reader/widgets/pdf_distribution_selector.h"

#include "app/shortcuts/keyboard_shortcuts_controller.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace veloran {

const QList<std::pair<PdfPageDistribution, NavigationPopoverAction>>& pdfDistributionChoices()
{
    // The order here is the order on screen. A further entry gets its segment, icon and tooltip
    // from the loops below without other changes.
    static const QList<std::pair<PdfPageDistribution, NavigationPopoverAction>> choices = {
        {PdfPageDistribution::verticalSingle,
            {IconGlyph {0xE076}, QStringLiteral("Vertical Single Page Distribution"),
                AppAction::verticalSinglePage}},
        {PdfPageDistribution::verticalDouble,
            {IconGlyph {0xF51F}, QStringLiteral("Vertical Double Page Distribution"),
                AppAction::verticalDoublePage}},
        {PdfPageDistribution::horizontalSingle,
            {IconGlyph {0xE014}, QStringLiteral("Horizontal Single Page Distribution"),
                AppAction::horizontalSinglePage}},
    };
    return choices;
}

PdfDistributionSelector::PdfDistributionSelector(QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("pdfDistributionSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group->setExclusive(true);
    const auto& choices = pdfDistributionChoices();
    for (int i = 0; i < choices.size(); ++i) {
        const NavigationPopoverAction& choice = choices.at(i).second;
        auto* segment = new QToolButton(this);
        // These names are the selectors of the style sheet in applyTheme(), which rounds the outer
        // corners by them. With three choices, index 0 is "first", 1 is "middle" and 2 is "last".
        segment->setObjectName(i == 0     ? QStringLiteral("first")
                : i == choices.size() - 1 ? QStringLiteral("last")
                                          : QStringLiteral("middle"));
        segment->setCheckable(true);
        segment->setAccessibleName(choice.label);
        segment->setFixedSize(segmentWidth, segmentHeight);
        segment->setIconSize(QSize(20, 20));
        segment->setFocusPolicy(Qt::TabFocus);
        m_group->addButton(segment, i);
        row->addWidget(segment);
        // Created without text; refreshHints() fills it in.
        m_tooltips.append(new AutoDismissTooltip(segment, {}));
    }
    // The group has already checked the clicked button by now. With single selected and double
    // clicked, setSelected() checks single again and the signal then carries double. Checking a
    // button in code does not emit idClicked, so this does not loop.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The owner decides; until it does the old segment stays selected.
        setSelected(m_selected);
        emit distributionChosen(pdfDistributionChoices().at(id).first);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyTheme();
    setSelected(m_selected);
    refreshHints();
}

QAbstractButton* PdfDistributionSelector::segment(PdfPageDistribution distribution) const
{
    const auto& choices = pdfDistributionChoices();
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).first == distribution)
            return m_group->button(i);
    }
    return nullptr;
}

// Checking one button makes the exclusive group uncheck the previous one, so no explicit clearing
// is needed. It emits no distributionChosen(), so the owner can call it from its handler of that
// signal.
void PdfDistributionSelector::setSelected(PdfPageDistribution distribution)
{
    m_selected = distribution;
    if (QAbstractButton* button = segment(distribution))
        button->setChecked(true);
    // One stop of the Tab key, on the chosen segment; the arrows move between the segments
    // (as between the buttons of any exclusive group) and choose as they go.
    for (QAbstractButton* button : m_group->buttons())
        button->setFocusPolicy(button->isChecked() ? Qt::TabFocus : Qt::NoFocus);
    // The icons are drawn in a colour that depends on the checked state, so they have to be made
    // again after a change.
    applyTheme();
}

QString PdfDistributionSelector::hint(PdfPageDistribution distribution) const
{
    const auto& choices = pdfDistributionChoices();
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).first == distribution)
            return m_tooltips.at(i)->message();
    }
    return {};
}

void PdfDistributionSelector::refreshHints()
{
    const auto& choices = pdfDistributionChoices();
    for (int i = 0; i < choices.size(); ++i)
        m_tooltips.at(i)->setMessage(choices.at(i).second.tooltip(this));
}

void PdfDistributionSelector::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new parent can bring a different theme, because the theme is looked up from this widget.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTheme();
}

void PdfDistributionSelector::showEvent(QShowEvent* event)
{
    // Built before it was placed under its theme and the shortcuts.
    applyTheme();
    // Drops the connection of the previous show. Without this, a selector hidden and shown three
    // times would refresh its hints three times per change. On the first show the handle is empty
    // and the call does nothing.
    disconnect(m_shortcutsChanged);
    if (KeyboardShortcutsController* shortcuts = KeyboardShortcutsScope::maybeOf(this)) {
        m_shortcutsChanged = connect(shortcuts, &KeyboardShortcutsController::changed, this,
            &PdfDistributionSelector::refreshHints);
    }
    refreshHints();
    QWidget::showEvent(event);
}

void PdfDistributionSelector::applyTheme()
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    const QString border = colors.outline.name(QColor::HexArgb);
    // The middle and last segments have no left border, so neighbours share a single line. The
    // checked rule stands after the hover rule because the later of two equally specific rules
    // wins: a selected segment keeps its fill under the pointer.
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid %1; background: transparent; margin: 0px; }"
        "QToolButton#first { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }"
        "QToolButton#middle, QToolButton#last { border-left: none; }"
        "QToolButton#last { border-top-right-radius: 20px;"
        " border-bottom-right-radius: 20px; }"
        "QToolButton:hover { background: %3; }"
        "QToolButton:checked { background: %2; }")
                      .arg(border, colors.secondaryContainer.name(QColor::HexArgb),
                          withOpacity(colors.onSurface, 0.08).name(QColor::HexArgb)));
    const auto& choices = pdfDistributionChoices();
    // A style sheet cannot recolour a drawn glyph, so the icon is made for the state of its
    // segment.
    for (int i = 0; i < choices.size(); ++i) {
        QAbstractButton* button = m_group->button(i);
        const bool on = button->isChecked();
        button->setIcon(glyphIcon(choices.at(i).second.icon, IconFill::outlined,
            on ? colors.onSecondaryContainer : colors.onSurface));
    }
}

} // namespace veloran
