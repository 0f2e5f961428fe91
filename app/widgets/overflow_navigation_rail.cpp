/*
 * Splits destinations between a vertical rail and a More menu according to the height. Setters
 * that affect the layout store the value and end in relayout(), which recomputes the split and
 * pushes geometry, labels and selection into the child widgets. A click goes through pick(), which
 * either emits the position or toggles the menu; the selection and the extended state change only
 * when the owner sets them. The menu is a child of the window, so the rail must close it itself,
 * together with the cover held while it is open.
 */
#include "app/widgets/overflow_navigation_rail.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/overflow_navigation_rail_entry.h"
#include "app/widgets/overflow_navigation_rail_menu.h"
#include "app/widgets/overflow_navigation_rail_toggle.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace veloran {

namespace {

// Also the width of the icon box: entries centre their icon in these pixels and start the label
// right after them.
constexpr qreal themeMinWidth = 80;
constexpr qreal themeExtendedWidth = 256;
constexpr qreal baseDestinationHeight = 44;
constexpr qreal groupGap = 16;
constexpr qreal edgeMargin = 8;
constexpr int extensionDurationMs = 200;
constexpr char32_t moreGlyph = 0xE5D3;
constexpr char32_t collapseGlyph = 0xF717;
constexpr char32_t expandGlyph = 0xF716;

// Used both to measure the labels and to paint them, so the extended width fits the text that is
// drawn.
QFont railLabelFont(const QFont& base)
{
    return typeScaleFont(TypeScale::labelMedium, base);
}

} // namespace

// The glyph and fill are captured by value, so the returned painter can be stored in a destination
// or an entry. The layout direction is read from the painter at each paint.
RailIconPainter railGlyphIcon(char32_t codePoint, IconFill fill)
{
    return [codePoint, fill](QPainter& painter, const QRectF& box, const QColor& color) {
        paintIconGlyph(
            painter, box, IconGlyph {codePoint, false}, fill, color, painter.layoutDirection());
    };
}

// The extended width grows only for long labels: the icon box and 9 pixels are added to the widest
// one. A widest label of 167 gives 256, the base width; one of 200 gives 289.
RailMetrics RailMetrics::of(const QStringList& labels, const QFont& labelFont, bool extended)
{
    const QFontMetricsF metrics(labelFont);
    qreal widest = 0;
    qreal tallest = 0;
    for (const QString& label : labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
        tallest = std::max(tallest, metrics.height());
    }
    RailMetrics result;
    result.minWidth = themeMinWidth;
    // Only the extended rail shows labels, so only then can a tall label font raise the entry
    // height above 44.
    result.destinationHeight
        = extended ? std::max(baseDestinationHeight, tallest) : baseDestinationHeight;
    result.extendedWidth = std::max(themeExtendedWidth, widest + result.minWidth + 8 + 1);
    return result;
}

// Decides how many leading entries stay on the rail. With five ungrouped entries of 44 and a
// height of 300, 240 is available and all 220 fit. At a height of 260 only 200 is available, so
// three entries stay, taking 132, and More starts at 140.
RailLayout RailLayout::compute(
    const QList<bool>& startsGroup, qreal destinationHeight, qreal height, qreal top, qreal bottom)
{
    // The gap belongs to the entry that starts a group; the first entry gets none. relayout()
    // applies the same rule when it places the entries, and both must agree or More would not line
    // up below them.
    auto entryHeight
        = [&](int i) { return destinationHeight + (startsGroup[i] && i > 0 ? groupGap : 0); };
    qreal sum = 0;
    for (int i = 0; i < startsGroup.size(); ++i)
        sum += entryHeight(i);

    // Both edge margins and insets, plus one entry height reserved for the toggle at the bottom.
    const qreal fixed = top + edgeMargin + bottom + edgeMargin + destinationHeight;
    // The tiny surplus lets an exact fit count as fitting in spite of floating-point rounding.
    const qreal available = height - fixed + 0.0000000001;

    RailLayout layout;
    if (sum <= available) {
        layout.visibleCount = int(startsGroup.size());
        layout.hasOverflow = false;
        layout.moreOffset = top + edgeMargin + sum;
        layout.minimumHeight = fixed;
        return layout;
    }
    qreal taken = 0;
    int count = 0;
    for (int i = 0; i < startsGroup.size(); ++i) {
        // Each entry is kept only if More still fits below it, hence the extra destinationHeight.
        // The loop stops at the first that does not fit, so the menu holds an unbroken tail of the
        // list.
        if (taken + entryHeight(i) + destinationHeight > available)
            break;
        taken += entryHeight(i);
        ++count;
    }
    layout.visibleCount = count;
    layout.hasOverflow = true;
    layout.moreOffset = top + edgeMargin + taken;
    // With overflow the rail must have room for More as well as the toggle, even when no entry
    // fits.
    layout.minimumHeight = fixed + destinationHeight;
    return layout;
}

OverflowNavigationRail::OverflowNavigationRail(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_more = new OverflowNavigationRailEntry(this);
    m_more->setObjectName(QStringLiteral("overflow-navigation-rail-more"));
    m_more->setIcons(railGlyphIcon(moreGlyph), {});
    // visibleCount is the position just past the last entry on the rail, which pick() takes to
    // mean More. It is read at the click, since it changes with the layout.
    connect(m_more, &OverflowNavigationRailEntry::activated, this,
        [this](bool byKey) { pick(m_layout.visibleCount, byKey); });

    m_toggle = new NavigationRailToggleButton(this);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        closeMenu();
        emit toggleExtendedRequested();
    });

    m_extensionAnimation = new QVariantAnimation(this);
    m_extensionAnimation->setDuration(extensionDurationMs);
    m_extensionAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_extensionAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { applyExtension(value.toReal()); });

    // Must come after the child widgets are created, because relayout() uses More and the toggle.
    rebuild();
}

OverflowNavigationRail::~OverflowNavigationRail()
{
    // The menu's parent is the window, so destroying the rail would not destroy it.
    delete m_menu.data();
    // The stored function is emptied before it is called, so one cover is released at most once.
    // The other releases follow the same pattern.
    if (m_coverRelease)
        std::exchange(m_coverRelease, {})();
}

void OverflowNavigationRail::setDestinations(QList<OverflowNavigationRailDestination> destinations)
{
    // Entry widgets are reused by position; only the difference in number is created or deleted.
    m_destinations = std::move(destinations);
    while (m_entries.size() > m_destinations.size())
        delete m_entries.takeLast();
    while (m_entries.size() < m_destinations.size()) {
        auto* entry = new OverflowNavigationRailEntry(this);
        const int position = int(m_entries.size());
        // The captured position stays right because entries are added and removed only at the end
        // of the list.
        connect(entry, &OverflowNavigationRailEntry::activated, this,
            [this, position](bool byKey) { pick(position, byKey); });
        m_entries.append(entry);
    }
    for (int i = 0; i < m_destinations.size(); ++i) {
        const OverflowNavigationRailDestination& d = m_destinations[i];
        m_entries[i]->setIcons(d.icon, d.selectedIcon);
        m_entries[i]->setLabel(d.label);
        m_entries[i]->setRailTooltip(d.tooltip);
    }
    // An open menu shows the new entries in place of the old ones.
    const bool wasOpen = isMenuOpen();
    // Closing clears m_menu, so whether it was open is read beforehand. The rebuild has to precede
    // the reopening, since openMenu() takes its items from the new layout.
    closeMenu();
    rebuild();
    if (wasOpen && m_layout.hasOverflow)
        openMenu(false);
}

// Any value is accepted; railSelectedIndex() treats one outside the list as no selection. An open
// menu is replaced, since its items get their selected state on construction.
void OverflowNavigationRail::setSelectedIndex(std::optional<int> index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    const bool wasOpen = isMenuOpen();
    closeMenu();
    relayout();
    if (wasOpen && m_layout.hasOverflow)
        openMenu(false);
}

// Entry height, toggle glyph and toggle label switch at once, while the width is animated. The
// animation starts from the current extension, so reversing at 0.4 runs from 0.4 back to 0 without
// a jump.
void OverflowNavigationRail::setExtended(bool extended)
{
    if (m_extended == extended)
        return;
    m_extended = extended;
    updateMetrics();
    m_extensionAnimation->stop();
    m_extensionAnimation->setStartValue(m_extension);
    m_extensionAnimation->setEndValue(extended ? 1.0 : 0.0);
    m_extensionAnimation->start();
}

// This label and the two toggle labels count towards the extended width, so a change needs new
// metrics as well as a new layout.
void OverflowNavigationRail::setMoreLabel(const QString& label)
{
    m_moreLabel = label;
    rebuild();
}

void OverflowNavigationRail::setExpandLabel(const QString& label)
{
    m_expandLabel = label;
    rebuild();
}

void OverflowNavigationRail::setCollapseLabel(const QString& label)
{
    m_collapseLabel = label;
    rebuild();
}

void OverflowNavigationRail::setToggleTooltip(const QString& tooltip)
{
    m_toggleTooltip = tooltip;
    m_toggle->setRailTooltip(tooltip);
}

void OverflowNavigationRail::setToggleKey(const QString& key)
{
    m_toggle->setObjectName(key);
}

bool OverflowNavigationRail::isMenuOpen() const
{
    return !m_menu.isNull();
}

qreal OverflowNavigationRail::railWidth() const
{
    if (width() > 0)
        return width();
    return m_extended ? m_metrics.extendedWidth : m_metrics.minWidth;
}

// The width is interpolated between both states: with 80 and 256, an extension of 0.5 gives 168.
QSize OverflowNavigationRail::sizeHint() const
{
    const qreal w
        = m_metrics.minWidth + m_extension * (m_metrics.extendedWidth - m_metrics.minWidth);
    return QSize(int(std::ceil(w)), int(std::ceil(m_layout.minimumHeight)));
}

// A minimum height of 0 lets a parent layout squeeze the rail below its content; contentShift()
// then decides what is cut.
QSize OverflowNavigationRail::minimumSizeHint() const
{
    return QSize(sizeHint().width(), 0);
}

void OverflowNavigationRail::rebuild()
{
    updateMetrics();
    relayout();
}

// Ends by applying the unchanged extension again, because new metrics can alter the width that
// belongs to it.
void OverflowNavigationRail::updateMetrics()
{
    QStringList labels;
    for (const OverflowNavigationRailDestination& d : m_destinations)
        labels.append(d.label);
    labels << m_moreLabel << m_expandLabel << m_collapseLabel;
    m_metrics = RailMetrics::of(labels, railLabelFont(font()), m_extended);
    applyExtension(m_extension);
}

// The layout is redone explicitly, since a width that rounds to the same pixel count brings no
// resize event.
void OverflowNavigationRail::applyExtension(qreal t)
{
    m_extension = t;
    const qreal w = m_metrics.minWidth + t * (m_metrics.extendedWidth - m_metrics.minWidth);
    setFixedWidth(int(std::ceil(w)));
    relayout();
}

// Relies on m_layout being current. With a minimum height of 104, a height of 90 gives -14 and any
// height from 104 up gives 0.
qreal OverflowNavigationRail::contentShift() const
{
    // Lower than the rail's minimum: the content keeps its minimum height and shows its
    // bottom end, so the toggle stays reachable and the top is cut.
    return std::min<qreal>(0, height() - m_layout.minimumHeight);
}

// A selection that sits in the menu is shown on More: with three visible entries, index 1 stays 1
// and index 5 becomes 3. No selection, or one outside the list, gives nullopt.
std::optional<int> OverflowNavigationRail::railSelectedIndex() const
{
    if (!m_selectedIndex || *m_selectedIndex < 0 || *m_selectedIndex >= m_destinations.size())
        return std::nullopt;
    return std::min(*m_selectedIndex, m_layout.visibleCount);
}

// Brings every child widget in line with the current state, and can be repeated at any time. The
// split is computed first, because the shift, the visible entries and the selected position all
// depend on it.
void OverflowNavigationRail::relayout()
{
    QList<bool> starts;
    for (const OverflowNavigationRailDestination& d : m_destinations)
        starts.append(d.startsGroup);
    m_layout = RailLayout::compute(starts, m_metrics.destinationHeight, height());
    updateGeometry();

    // closeMenuWithoutOverflow() checks the overflow again when it runs, so a layout that
    // overflows once more by then keeps its menu.
    if (!m_layout.hasOverflow && isMenuOpen())
        m_closeWithoutOverflow.schedule();

    const qreal shift = contentShift();
    const int w = width();
    const QFont labelFont = railLabelFont(font());
    const std::optional<int> selected = railSelectedIndex();
    const qreal dh = m_metrics.destinationHeight;

    // The running position stays fractional and is rounded per entry, so rounding errors do not
    // add up down the rail.
    qreal y = edgeMargin + shift;
    for (int i = 0; i < m_entries.size(); ++i) {
        OverflowNavigationRailEntry* entry = m_entries[i];
        const bool visible = i < m_layout.visibleCount;
        entry->setVisible(visible);
        if (!visible)
            continue;
        const qreal padding = m_destinations[i].startsGroup && i > 0 ? groupGap : 0;
        // The gap lies inside the entry's own geometry, so the entry has to know it in order to
        // draw and accept clicks below it.
        entry->setTopPadding(padding);
        entry->setGeometry(0, int(std::round(y)), w, int(std::round(dh + padding)));
        entry->setExtension(m_extension, m_metrics.minWidth, labelFont);
        entry->setSelected(selected == i);
        y += dh + padding;
    }

    m_more->setVisible(m_layout.hasOverflow);
    m_more->setLabel(m_moreLabel);
    m_more->setRailTooltip(m_moreLabel);
    m_more->setExtension(m_extension, m_metrics.minWidth, labelFont);
    m_more->setSelected(m_layout.hasOverflow && selected == m_layout.visibleCount);
    m_more->setGeometry(0, int(std::round(m_layout.moreOffset + shift)), w, int(std::round(dh)));

    m_toggle->setGlyph(m_extended ? collapseGlyph : expandGlyph);
    m_toggle->setLabel(m_extended ? m_collapseLabel : m_expandLabel);
    m_toggle->setRailTooltip(m_toggleTooltip);
    m_toggle->setExtension(m_extension, m_metrics.minWidth, themeExtendedWidth, labelFont);
    // Content height plus shift equals the rail's height in both cases, for example 104 - 14 = 90.
    // The toggle therefore stays one margin above the bottom edge however low the rail is.
    const qreal contentHeight = std::max<qreal>(height(), m_layout.minimumHeight);
    const QSize toggleSize = m_toggle->sizeHint();
    m_toggle->setGeometry(0,
        int(std::round(contentHeight + shift - edgeMargin - toggleSize.height())),
        std::min(toggleSize.width(), std::max(w, int(m_metrics.minWidth))), toggleSize.height());

    // An open menu follows More when the rail's size or split changes. Its position is in window
    // coordinates because the window is its parent.
    if (m_menu && window())
        m_menu->placeAt(
            mapTo(window(), QPoint(int(railWidth()), int(m_layout.moreOffset + shift))));
    scheduleFocusReport();
    update();
}

// Positions below visibleCount are entries on the rail; visibleCount itself stands for More, which
// toggles the menu. The menu is closed before the signal, so slots find it already gone.
void OverflowNavigationRail::pick(int railPosition, bool byKey)
{
    if (railPosition < m_layout.visibleCount) {
        closeMenu();
        emit destinationSelected(railPosition);
        return;
    }
    if (isMenuOpen())
        closeMenu();
    else
        openMenu(byKey);
}

// Callers make sure that no menu is open, since m_menu is overwritten here. Items carry their
// position in the full destination list, so a pick in the menu needs no translation.
void OverflowNavigationRail::openMenu(bool byKey)
{
    QList<OverflowNavigationRailMenu::Item> items;
    for (int p = m_layout.visibleCount; p < m_destinations.size(); ++p) {
        const OverflowNavigationRailDestination& d = m_destinations[p];
        items.append({p, d.icon, d.label, d.startsGroup, m_selectedIndex == p});
    }
    QWidget* host = window();
    m_menu = new OverflowNavigationRailMenu(items, m_more, host);
    connect(m_menu, &OverflowNavigationRailMenu::itemPicked, this, [this](int position) {
        closeMenu();
        emit destinationSelected(position);
    });
    connect(m_menu, &OverflowNavigationRailMenu::closeRequested, this,
        &OverflowNavigationRail::closeMenu);
    m_menu->placeAt(
        mapTo(host, QPoint(int(railWidth()), int(m_layout.moreOffset + contentShift()))));
    m_menu->show();

    // A cover still held is released before another is acquired, so the rail holds no more than
    // one.
    if (m_coverRelease)
        std::exchange(m_coverRelease, {})();
    if (m_coverAcquirer)
        m_coverRelease = m_coverAcquirer();

    // Only opening by keyboard moves the focus into the menu: to the selected item if it is there,
    // otherwise to the first. item() returns null for a selection that is on the rail.
    if (byKey && !m_menu->items().isEmpty()) {
        OverflowNavigationRailMenuItem* target
            = m_selectedIndex ? m_menu->item(*m_selectedIndex) : nullptr;
        if (!target)
            target = m_menu->items().first();
        target->setFocus(Qt::TabFocusReason);
    }
}

void OverflowNavigationRail::closeMenu()
{
    if (!m_menu)
        return;
    OverflowNavigationRailMenu* menu = m_menu.data();
    // Cleared first, so isMenuOpen() is false at once and a nested call returns early.
    m_menu.clear();
    // Has to be read before hiding, which takes the focus away from the menu's items.
    const bool hadFocus = menu->isAncestorOf(QApplication::focusWidget());
    menu->hide();
    // The menu may be closing from inside one of its own signals.
    menu->deleteLater();
    if (hadFocus && m_more->isVisible())
        m_more->setFocus(Qt::OtherFocusReason);
    if (m_coverRelease)
        std::exchange(m_coverRelease, {})();
}

void OverflowNavigationRail::closeMenuWithoutOverflow()
{
    if (!m_layout.hasOverflow)
        closeMenu();
}

void OverflowNavigationRail::scheduleFocusReport()
{
    m_focusReport.schedule();
}

// Emits only for positions whose focus widget changed. If position 4 is in the menu, More is
// reported for it; once the rail grows enough to show it, its own entry is.
void OverflowNavigationRail::reportFocusNodes()
{
    // Positions that are gone or no longer ask are forgotten, so they are reported afresh if they
    // ask again.
    for (auto it = m_reportedFocusNodes.begin(); it != m_reportedFocusNodes.end();) {
        const bool stillWanted
            = it.key() < m_destinations.size() && m_destinations[it.key()].reportsFocusNode;
        it = stillWanted ? std::next(it) : m_reportedFocusNodes.erase(it);
    }
    for (int p = 0; p < m_destinations.size(); ++p) {
        if (!m_destinations[p].reportsFocusNode)
            continue;
        QWidget* node = p < m_layout.visibleCount ? static_cast<QWidget*>(m_entries[p]) : m_more;
        // The stored pointers turn null when their widget is deleted, so a replacement widget
        // always counts as a change.
        if (m_reportedFocusNodes.value(p) == node)
            continue;
        m_reportedFocusNodes.insert(p, node);
        emit focusNodeResolved(p, node);
    }
}

void OverflowNavigationRail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height decides which entries fit, so each resize can move entries between rail and menu.
    relayout();
}

void OverflowNavigationRail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), appThemeOf(this).colorScheme.surface);
}

void OverflowNavigationRail::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rebuild();
}

void OverflowNavigationRail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A menu left on the window's overlay would float over whatever is shown instead.
    closeMenu();
}

} // namespace veloran
