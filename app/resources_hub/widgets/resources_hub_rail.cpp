/*
 * Translates between the hub's sub-destination indexes and the positions of a general overflow
 * rail, and draws download state over the document icons. refresh() rebuilds the entries from
 * m_state and records in m_indices which sub-destination sits at which position; selections and
 * focus reports are translated back through that list. setState() rebuilds the entries when the
 * log folder setting or the presence of a snapshot changes. Otherwise a repaint is enough, because
 * the decorated icons read their ResourcesRailDownloadStatus as they draw.
 */
#include "app/resources_hub/widgets/resources_hub_rail.h"

#include "app/documents/widgets/pdf_download_status_icon.h"
#include "app/resources_hub/resources_sub_destinations.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/settings_change_follower.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

namespace veloran {

namespace {
constexpr int badgeSize = 6;
const QSizeF ringArea(56, 32); // the rail's selection indicator, which the ring surrounds
} // namespace

// The image is loaded once and shared with the returned painter, which draws nothing if loading
// failed. Tinting uses a separate image because SourceIn rewrites its destination and would
// otherwise act on what the rail has already painted.
RailIconPainter resourcesAssetIcon(const QString& assetPath)
{
    const QImage source(QStringLiteral(":/") + assetPath);
    return [source](QPainter& painter, const QRectF& box, const QColor& color) {
        if (source.isNull())
            return;
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Sized in device pixels to stay sharp: a 24 by 24 box at ratio 1.5 gives a 36 by 36
        // image, which still covers 24 by 24 once its ratio is set.
        QImage tinted(box.size().toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(ratio);
        tinted.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the finished image is drawn.
            QPainter tint(&tinted);
            tint.setRenderHint(QPainter::SmoothPixmapTransform);
            tint.drawImage(QRectF(QPointF(0, 0), box.size()), source);
            // Keeps the alpha of the drawn asset and takes the colour from the fill: opaque pixels
            // become the given colour and transparent ones stay clear, so the asset serves as a
            // mask.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(QPointF(0, 0), box.size()), color);
        }
        painter.drawImage(box.topLeft(), tinted);
    };
}

RailIconPainter resourcesRailIcon(const ResourcesSubDestinationIcon& icon)
{
    if (!icon.glyph)
        return resourcesAssetIcon(icon.assetPath);
    // Copied into the painter, which may be called long after the icon reference has ended.
    const IconGlyph glyph = *icon.glyph;
    const IconFill fill = icon.fill;
    return [glyph, fill](QPainter& painter, const QRectF& box, const QColor& color) {
        paintIconGlyph(painter, box, glyph, fill, color, painter.layoutDirection());
    };
}

// --- download status ------------------------------------------------------------------------

ResourcesRailDownloadStatus::ResourcesRailDownloadStatus(QWidget* repaintTarget)
    : QObject(repaintTarget)
    , m_repaintTarget(repaintTarget)
    , m_phase(new QVariantAnimation(this))
{
    // One lap takes 1500 ms and repeats until stopped. The phase rises evenly, so it is 0.25 after
    // 375 ms.
    m_phase->setStartValue(0.0);
    m_phase->setEndValue(1.0);
    m_phase->setDuration(1500);
    m_phase->setLoopCount(-1);
    connect(m_phase, &QVariantAnimation::valueChanged, this, [this] {
        if (!m_repaintTarget)
            return;
        m_repaintTarget->update();
        for (QWidget* child : m_repaintTarget->findChildren<QWidget*>())
            child->update();
    });
}

ResourcesRailDownloadStatus::~ResourcesRailDownloadStatus() = default;

void ResourcesRailDownloadStatus::setSnapshot(std::optional<PdfDownloadSnapshot> snapshot)
{
    m_snapshot = std::move(snapshot);
    updateAnimation();
}

bool ResourcesRailDownloadStatus::isActive() const
{
    // A cached file rules out both the ring and the badge, whatever the service is doing.
    return m_snapshot && !m_snapshot->hasCachedPdf
        && (m_snapshot->isDownloading || m_snapshot->isCheckingForUpdates);
}

bool ResourcesRailDownloadStatus::isIndeterminate() const
{
    return isActive() && !m_snapshot->downloadProgress();
}

bool ResourcesRailDownloadStatus::showsErrorBadge() const
{
    // Activity hides an earlier failure: during a retry the ring is drawn, and the badge comes
    // back if a failure is still recorded when the activity ends.
    return m_snapshot && !m_snapshot->hasCachedPdf && !isActive() && m_snapshot->failure;
}

bool ResourcesRailDownloadStatus::isAnimating() const
{
    return m_phase->state() == QAbstractAnimation::Running;
}

void ResourcesRailDownloadStatus::setShown(bool shown)
{
    m_shown = shown;
    updateAnimation();
}

void ResourcesRailDownloadStatus::updateAnimation()
{
    // A ring with known progress needs no phase, and a hidden rail needs no repaints, so the
    // animation stops in both cases. Changes to m_shown or m_snapshot must be followed by this
    // call.
    const bool run = m_shown && isIndeterminate();
    if (run && !isAnimating())
        m_phase->start();
    else if (!run && isAnimating())
        m_phase->stop();
}

RailIconPainter ResourcesRailDownloadStatus::decorate(RailIconPainter icon) const
{
    // The rail keeps the returned painter, which may outlive this object; it then draws the plain
    // icon.
    QPointer<const ResourcesRailDownloadStatus> self(this);
    return [self, icon](QPainter& painter, const QRectF& box, const QColor& color) {
        if (icon)
            icon(painter, box, color);
        if (self)
            self->paintDecoration(painter, box);
    };
}

void ResourcesRailDownloadStatus::paintDecoration(QPainter& painter, const QRectF& box) const
{
    const AppColorScheme& scheme = appThemeOf(m_repaintTarget).colorScheme;
    if (isActive()) {
        QColor track = scheme.primary;
        track.setAlphaF(0.25f);
        const StadiumProgressPainter ring {
            .progress = m_snapshot->downloadProgress(),
            .phase = m_phase->currentValue().toDouble(),
            .color = scheme.primary,
            .trackColor = track,
        };
        painter.save();
        // The ring is painted from the origin, so the painter moves until the 56 by 32 area is
        // centred on the icon. A box centred at (40, 30) gives an offset of (12, 14).
        painter.translate(box.center() - QPointF(ringArea.width() / 2, ringArea.height() / 2));
        ring.paint(painter, ringArea);
        painter.restore();
        return;
    }
    if (showsErrorBadge()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.error);
        // Centred on the box's top right corner: with right 40 and top 10, the 6 pixel dot spans
        // 37 to 43 across and 7 to 13 down.
        painter.drawEllipse(QRectF(
            box.right() - badgeSize / 2.0, box.top() - badgeSize / 2.0, badgeSize, badgeSize));
        painter.restore();
    }
}

// --- rail -----------------------------------------------------------------------------------

ResourcesHubRail::ResourcesHubRail(QWidget* parent)
    : QWidget(parent)
    , m_rail(new OverflowNavigationRail(this))
{
    setObjectName(QStringLiteral("resourcesHubRail"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rail);
    m_rail->setMoreLabel(QStringLiteral("More"));
    m_rail->setExpandLabel(QStringLiteral("Expand Menu"));
    m_rail->setCollapseLabel(QStringLiteral("Collapse Menu"));
    m_rail->setToggleKey(QStringLiteral("resources-hub-rail-toggle"));
    // Both must exist before the refresh() at the end, which looks them up to decorate the icons,
    // and setState() uses them without a null check.
    m_statuses[handbookSubDestinationIndex] = new ResourcesRailDownloadStatus(m_rail);
    m_statuses[userManualSubDestinationIndex] = new ResourcesRailDownloadStatus(m_rail);
    connect(m_rail, &OverflowNavigationRail::destinationSelected, this, [this](int position) {
        // The rail reports a position, not a sub-destination index. With m_indices [0, 2, 5],
        // position 1 selects sub-destination 2, and position 3 is ignored.
        if (position < 0 || position >= m_indices.size())
            return;
        const int index = m_indices[position];
        if (index == openLogsFolderSubDestinationIndex)
            emit openLogsFolderRequested();
        else
            emit subDestinationSelected(index);
    });
    connect(m_rail, &OverflowNavigationRail::toggleExtendedRequested, this,
        &ResourcesHubRail::toggleExpandedRequested);
    connect(m_rail, &OverflowNavigationRail::focusNodeResolved, this,
        [this](int position, QWidget* node) {
            if (position >= 0 && position < m_indices.size()
                && m_indices[position] == supportSubDestinationIndex) {
                m_supportFocusNode = node;
            }
        });
    // Tooltips name the current shortcuts.
    connect(new SettingsChangeFollower(this), &SettingsChangeFollower::changed, this,
        [this] { refresh(); });
    refresh();
}

ResourcesHubRail::~ResourcesHubRail() = default;

ResourcesRailDownloadStatus* ResourcesHubRail::downloadStatus(int subDestinationIndex) const
{
    const auto it = m_statuses.find(subDestinationIndex);
    return it == m_statuses.end() ? nullptr : it->second;
}

void ResourcesHubRail::setState(const State& state)
{
    const bool entriesChange = state.showOpenLogsFolder != m_state.showOpenLogsFolder
        || state.handbookSnapshot.has_value() != m_state.handbookSnapshot.has_value()
        || state.userManualSnapshot.has_value() != m_state.userManualSnapshot.has_value();
    // Stored before refresh() runs, because that reads m_state and not the argument.
    m_state = state;
    m_statuses[handbookSubDestinationIndex]->setSnapshot(state.handbookSnapshot);
    m_statuses[userManualSubDestinationIndex]->setSnapshot(state.userManualSnapshot);
    if (entriesChange)
        refresh();
    // A selection with no entry in the rail clears the highlight instead of marking another entry.
    m_rail->setSelectedIndex(m_indices.contains(state.selectedSubDestinationIndex)
            ? std::optional<int>(int(m_indices.indexOf(state.selectedSubDestinationIndex)))
            : std::nullopt);
    m_rail->setExtended(state.isExpanded);
    m_rail->setToggleTooltip(state.isExpanded
            ? KeyboardShortcutsScope::hintFor(
                this, AppAction::collapseMenu, QStringLiteral("Collapse Menu"))
            : KeyboardShortcutsScope::hintFor(
                this, AppAction::expandMenu, QStringLiteral("Expand Menu")));
    m_rail->update();
    for (QWidget* child : m_rail->findChildren<QWidget*>())
        child->update();
}

void ResourcesHubRail::refresh()
{
    m_indices = resourcesRailIndices(m_state.showOpenLogsFolder);
    const QList<ResourcesSubDestination>& entries = resourcesSubDestinations();
    QList<OverflowNavigationRailDestination> destinations;
    std::optional<int> previous;
    for (const int index : std::as_const(m_indices)) {
        const ResourcesSubDestination& entry = entries[index];
        OverflowNavigationRailDestination d;
        d.icon = resourcesRailIcon(entry.icon);
        d.selectedIcon = resourcesRailIcon(entry.selectedIcon);
        if (const ResourcesRailDownloadStatus* status = downloadStatus(index)) {
            d.icon = status->decorate(d.icon);
            d.selectedIcon = status->decorate(d.selectedIcon);
        }
        d.label = entry.railLabel;
        d.tooltip = KeyboardShortcutsScope::hintFor(this, entry.action, entry.railLabel);
        // Grouping is judged against the entry shown just before this one, so previous follows
        // m_indices and is none for the first.
        d.startsGroup = resourcesRailStartsGroup(previous, index);
        d.reportsFocusNode = index == supportSubDestinationIndex;
        destinations.append(std::move(d));
        previous = index;
    }
    m_rail->setDestinations(std::move(destinations));
    // Set again because a new list can shift positions: if the log folder entry appears ahead of
    // the selected one, the same selection moves one position down.
    m_rail->setSelectedIndex(m_indices.contains(m_state.selectedSubDestinationIndex)
            ? std::optional<int>(int(m_indices.indexOf(m_state.selectedSubDestinationIndex)))
            : std::nullopt);
}

void ResourcesHubRail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Lets a waiting ring start moving when the rail appears; hideEvent() stops it, and with it
    // the repaints it causes.
    for (auto& [index, status] : m_statuses)
        status->setShown(true);
}

void ResourcesHubRail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    for (auto& [index, status] : m_statuses)
        status->setShown(false);
}

} // namespace veloran
