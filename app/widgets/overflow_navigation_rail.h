#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/theme/icon_glyph.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace veloran {

class NavigationRailToggleButton;
class OverflowNavigationRailEntry;
class OverflowNavigationRailMenu;

// Draws an entry's icon into a 24 × 24 box in the colour the rail gives for its state.
using RailIconPainter
    = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

// A glyph of the icon font as a rail icon.
VELORAN_APP_EXPORT RailIconPainter railGlyphIcon(
    char32_t codePoint, IconFill fill = IconFill::outlined);

struct OverflowNavigationRailDestination
{
    RailIconPainter icon;
    RailIconPainter selectedIcon; // empty: `icon`
    QString label;
    QString tooltip;
    bool startsGroup = false;
    // Whether the rail reports (focusNodeResolved) which widget takes the keyboard focus for
    // this entry: its rail button, or the More button while the entry sits in the menu.
    bool reportsFocusNode = false;
};

// Sizes that follow from the labels and the extension (pixels).
struct VELORAN_APP_EXPORT RailMetrics
{
    qreal destinationHeight = 44;
    qreal minWidth = 80;
    qreal extendedWidth = 256;

    // `labels` are every entry's label plus the More and toggle labels.
    static RailMetrics of(const QStringList& labels, const QFont& labelFont, bool extended);
};

// Where the entries go for an available height `height` and safe-area insets `top`/`bottom`.
struct VELORAN_APP_EXPORT RailLayout
{
    int visibleCount = 0;
    bool hasOverflow = false;
    qreal moreOffset = 0; // top of the More entry
    qreal minimumHeight = 0; // below this the rail is cut at its top

    static RailLayout compute(const QList<bool>& startsGroup, qreal destinationHeight, qreal height,
        qreal top = 0, qreal bottom = 0);
};

// A vertical navigation rail, collapsed (icons) or extended (icons and labels), whose entries
// that do not fit the height move into a "More" menu beside it. Its owner keeps the state:
// the rail reports picks and toggle presses and shows what it is given.
class VELORAN_APP_EXPORT OverflowNavigationRail : public QWidget
{
    Q_OBJECT
public:
    // Takes the web views' cover while the menu is open; calling the result releases it.
    using CoverAcquirer = std::function<std::function<void()>()>;

    explicit OverflowNavigationRail(QWidget* parent = nullptr);
    ~OverflowNavigationRail() override;

    void setDestinations(QList<OverflowNavigationRailDestination> destinations);
    const QList<OverflowNavigationRailDestination>& destinations() const { return m_destinations; }
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    void setExtended(bool extended);
    bool extended() const { return m_extended; }
    void setMoreLabel(const QString& label);
    void setExpandLabel(const QString& label);
    void setCollapseLabel(const QString& label);
    void setToggleTooltip(const QString& tooltip);
    // The toggle button's object name.
    void setToggleKey(const QString& key);

    // Covers the web views while the More menu is open, since the menu is drawn above them;
    // none by default.
    void setCoverAcquirer(CoverAcquirer acquirer) { m_coverAcquirer = std::move(acquirer); }

    const RailMetrics& metrics() const { return m_metrics; }
    const RailLayout& layoutState() const { return m_layout; }
    bool isMenuOpen() const;
    void closeMenu();

    // The rail's current width (the extension animation's width while it runs).
    qreal railWidth() const;
    // 0 collapsed … 1 extended.
    qreal extension() const { return m_extension; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A destination was picked, on the rail or in the More menu.
    void destinationSelected(int position);
    void toggleExtendedRequested();
    // The widget that takes the keyboard focus for the destination at `position` changed; only
    // for destinations that ask for it.
    void focusNodeResolved(int position, QWidget* focusNode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    qreal contentShift() const;
    void relayout();
    void updateMetrics();
    void pick(int railPosition, bool byKey);
    void openMenu(bool byKey);
    void reportFocusNodes();
    void closeMenuWithoutOverflow();
    void scheduleFocusReport();
    void applyExtension(qreal t);
    std::optional<int> railSelectedIndex() const;

    QList<OverflowNavigationRailDestination> m_destinations;
    std::optional<int> m_selectedIndex;
    bool m_extended = false;
    QString m_moreLabel = QStringLiteral("More");
    QString m_expandLabel;
    QString m_collapseLabel;
    QString m_toggleTooltip;

    RailMetrics m_metrics;
    RailLayout m_layout;
    qreal m_extension = 0;
    QVariantAnimation* m_extensionAnimation = nullptr;

    QList<OverflowNavigationRailEntry*> m_entries; // one per destination, hidden in overflow
    OverflowNavigationRailEntry* m_more = nullptr;
    NavigationRailToggleButton* m_toggle = nullptr;
    QPointer<OverflowNavigationRailMenu> m_menu;
    CoverAcquirer m_coverAcquirer;
    std::function<void()> m_coverRelease;
    QHash<int, QPointer<QWidget>> m_reportedFocusNodes;
    CoalescedCall m_focusReport {this, [this] { reportFocusNodes(); }};
    CoalescedCall m_closeWithoutOverflow {this, [this] { closeMenuWithoutOverflow(); }};
};

} // namespace veloran
