/*
 * Builds a navigation rail from the resources sub-destinations and paints download state over its
 * icons. setState stores the state, gives the two snapshots to their status objects and passes
 * selection and expansion to the rail, while refresh rebuilds the entries. Rail positions and
 * sub-destination indices are separate numberings, joined by indices_, which holds the indices in
 * rail order. Icons are painting functions, so a status can wrap them and draw its ring or badge
 * from the snapshot current at paint time, without a rebuild.
 */
#include "app/controls/resources_hub_rail.h"

#include "app/shortcuts/keyboard_shortcuts_scope.h"
#include "app/controllers/settings_change_follower.h"
#include "app/controls/pdf_download_status_icon.h"
#include "app/navigation/resources_sub_destinations.h"
#include "app/theme/app_theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

namespace veloran {

namespace {
constexpr int kBadgeSize = 6;
const QSizeF kRingArea(56, 32); // the rail's selection indicator, which the ring surrounds
} // namespace

RailIconPainter resourcesAssetIcon(const QString& assetPath)
{
    // Loaded once here and captured by value; QImage shares its pixels, so copies of the painter
    // stay cheap.
    const QImage source(QStringLiteral(":/") + assetPath);
    return [source](QPainter& painter, const QRectF& box, const QColor& color) {
        if (source.isNull())
            return;
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The buffer is sized in device pixels and then marked with the ratio: a 24 by 24 box at
        // ratio 2 gets 48 by 48 pixels, yet is still drawn as 24 by 24.
        QImage tinted(box.size().toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(ratio);
        tinted.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image it paints on is drawn below.
            QPainter tint(&tinted);
            tint.setRenderHint(QPainter::SmoothPixmapTransform);
            tint.drawImage(QRectF(QPointF(0, 0), box.size()), source);
            // SourceIn keeps the alpha of the picture and replaces its colours, so the fill shows
            // only where the icon has pixels.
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
    // Glyph and fill are copied because the returned painter may outlive the icon reference.
    const IconGlyph glyph = *icon.glyph;
    const IconFill fill = icon.fill;
    return [glyph, fill](QPainter& painter, const QRectF& box, const QColor& color) {
        paintIconGlyph(painter, box, glyph, fill, color, painter.layoutDirection());
    };
}

// --- download status ------------------------------------------------------------------------

ResourcesRailDownloadStatus::ResourcesRailDownloadStatus(QWidget* repaintTarget)
    : QObject(repaintTarget)
    , repaintTarget_(repaintTarget)
    , phase_(new QVariantAnimation(this))
{
    phase_->setStartValue(0.0);
    phase_->setEndValue(1.0);
    phase_->setDuration(1500);
    // Loops until stopped, running from 0 to 1 every 1.5 seconds.
    phase_->setLoopCount(-1);
    connect(phase_, &QVariantAnimation::valueChanged, this, [this] {
        if (!repaintTarget_)
            return;
        repaintTarget_->update();
        // findChildren searches the whole subtree, so nested widgets that paint an icon are
        // repainted too.
        for (QWidget* child : repaintTarget_->findChildren<QWidget*>())
            child->update();
    });
}

ResourcesRailDownloadStatus::~ResourcesRailDownloadStatus() = default;

void ResourcesRailDownloadStatus::setSnapshot(std::optional<PdfDownloadSnapshot> snapshot)
{
    snapshot_ = std::move(snapshot);
    // Runs after the snapshot is stored, since the decision to animate reads it.
    updateAnimation();
}

bool ResourcesRailDownloadStatus::isActive() const
{
    // A cached PDF hides both downloading and checking, so neither ring nor badge appears once a
    // file is there.
    return snapshot_ && !snapshot_->hasCachedPdf
        && (snapshot_->isDownloading || snapshot_->isCheckingForUpdates);
}

bool ResourcesRailDownloadStatus::isIndeterminate() const
{
    // isActive() comes first because it guarantees that snapshot_ holds a value before it is
    // dereferenced.
    return isActive() && !snapshot_->downloadProgress();
}

bool ResourcesRailDownloadStatus::showsErrorBadge() const
{
    // A failure is held back while another download or check runs, so the badge and the ring
    // exclude each other.
    return snapshot_ && !snapshot_->hasCachedPdf && !isActive() && snapshot_->failure;
}

bool ResourcesRailDownloadStatus::isAnimating() const
{
    return phase_->state() == QAbstractAnimation::Running;
}

void ResourcesRailDownloadStatus::setShown(bool shown)
{
    shown_ = shown;
    updateAnimation();
}

void ResourcesRailDownloadStatus::updateAnimation()
{
    // The timer is needed only for a visible ring without a known progress. Both setShown and
    // setSnapshot end here, so it starts or stops whichever of the two conditions changes last.
    const bool run = shown_ && isIndeterminate();
    if (run && !isAnimating())
        phase_->start();
    else if (!run && isAnimating())
        phase_->stop();
}

RailIconPainter ResourcesRailDownloadStatus::decorate(RailIconPainter icon) const
{
    // The returned painter is handed to the rail and may be called after this object is gone; the
    // icon is then still painted, without decoration.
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
    const AppColorScheme& scheme = appThemeOf(repaintTarget_).colorScheme;
    if (isActive()) {
        QColor track = scheme.primary;
        track.setAlphaF(0.25f);
        const StadiumProgressPainter ring {
            .progress = snapshot_->downloadProgress(),
            .phase = phase_->currentValue().toDouble(),
            .color = scheme.primary,
            .trackColor = track,
        };
        painter.save();
        // Centres the 56 by 32 ring on the icon, so it reaches beyond the box: a 24 by 24 box at
        // (10, 10) has its centre at (22, 22), which puts the ring's origin at (-6, 6).
        painter.translate(box.center() - QPointF(kRingArea.width() / 2, kRingArea.height() / 2));
        ring.paint(painter, kRingArea);
        painter.restore();
        return;
    }
    if (showsErrorBadge()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.error);
        // The badge is centred on the top right corner of the icon: with right 34 and top 10 it
        // covers x 31 to 37 and y 7 to 13.
        painter.drawEllipse(QRectF(
            box.right() - kBadgeSize / 2.0, box.top() - kBadgeSize / 2.0, kBadgeSize, kBadgeSize));
        painter.restore();
    }
}

// --- rail -----------------------------------------------------------------------------------

ResourcesHubRail::ResourcesHubRail(QWidget* parent)
    : QWidget(parent)
    , rail_(new OverflowNavigationRail(this))
{
    setObjectName(QStringLiteral("resourcesHubRail"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rail_);
    rail_->setMoreLabel(QStringLiteral("More"));
    rail_->setExpandLabel(QStringLiteral("Expand Menu"));
    rail_->setCollapseLabel(QStringLiteral("Collapse Menu"));
    rail_->setToggleKey(QStringLiteral("resources-hub-rail-toggle"));
    // Both statuses must exist before the first refresh(), which looks them up to wrap the icons,
    // and before setState, which uses them without a null check. The rail owns them as their
    // parent.
    statuses_[handbookSubDestinationIndex] = new ResourcesRailDownloadStatus(rail_);
    statuses_[userManualSubDestinationIndex] = new ResourcesRailDownloadStatus(rail_);
    rail_->onDestinationSelected = [this](int position) {
        // The rail reports a position, which must be inside indices_ before it is translated to a
        // sub-destination index.
        if (position < 0 || position >= indices_.size())
            return;
        const int index = indices_[position];
        // Opening the logs folder is an action and not a page, so it has its own signal and is not
        // reported as a selection.
        if (index == openLogsFolderSubDestinationIndex)
            emit openLogsFolderRequested();
        else
            emit subDestinationSelected(index);
    };
    rail_->onToggleExtended = [this] { emit toggleExpandedRequested(); };
    // Tooltips name the current shortcuts.
    new SettingsChangeFollower(
        this, [this] { refresh(); }, [] {});
    refresh();
}

ResourcesHubRail::~ResourcesHubRail() = default;

// Returns null for a sub-destination without a download; refresh relies on that to leave its icons
// undecorated.
ResourcesRailDownloadStatus* ResourcesHubRail::downloadStatus(int subDestinationIndex) const
{
    const auto it = statuses_.find(subDestinationIndex);
    return it == statuses_.end() ? nullptr : it->second;
}

void ResourcesHubRail::setState(const State& state)
{
    // Has to be computed before state_ is overwritten. Progress inside an existing snapshot does
    // not count as a change, because the decorations read it while painting.
    const bool entriesChange = state.showOpenLogsFolder != state_.showOpenLogsFolder
        || state.handbookSnapshot.has_value() != state_.handbookSnapshot.has_value()
        || state.userManualSnapshot.has_value() != state_.userManualSnapshot.has_value();
    state_ = state;
    statuses_[handbookSubDestinationIndex]->setSnapshot(state.handbookSnapshot);
    statuses_[userManualSubDestinationIndex]->setSnapshot(state.userManualSnapshot);
    if (entriesChange)
        refresh();
    // Follows the possible refresh(), so that indices_ is current. With indices 0, 2 and 5 in the
    // rail, selecting 5 gives position 2, while 3 is not shown and clears the selection.
    rail_->setSelectedIndex(indices_.contains(state.selectedSubDestinationIndex)
            ? std::optional<int>(int(indices_.indexOf(state.selectedSubDestinationIndex)))
            : std::nullopt);
    rail_->setExtended(state.isExpanded);
    rail_->setToggleTooltip(state.isExpanded
            ? KeyboardShortcutsScope::hintFor(
                this, AppAction::collapseMenu, QStringLiteral("Collapse Menu"))
            : KeyboardShortcutsScope::hintFor(
                this, AppAction::expandMenu, QStringLiteral("Expand Menu")));
    // The setters above do not tell the rail about new snapshots, so the icons are repainted
    // explicitly.
    rail_->update();
    for (QWidget* child : rail_->findChildren<QWidget*>())
        child->update();
}

void ResourcesHubRail::refresh()
{
    indices_ = resourcesRailIndices(state_.showOpenLogsFolder);
    const QList<ResourcesSubDestination>& entries = resourcesSubDestinations();
    QList<OverflowNavigationRailDestination> destinations;
    // Empty for the first entry; afterwards it holds the index shown just before, which the
    // grouping rule needs along with the current one.
    std::optional<int> previous;
    for (const int index : std::as_const(indices_)) {
        const ResourcesSubDestination& entry = entries[index];
        OverflowNavigationRailDestination d;
        d.icon = resourcesRailIcon(entry.icon);
        d.selectedIcon = resourcesRailIcon(entry.selectedIcon);
        // Normal and selected icon are both wrapped, so the ring or badge stays when the selection
        // moves.
        if (const ResourcesRailDownloadStatus* status = downloadStatus(index)) {
            d.icon = status->decorate(d.icon);
            d.selectedIcon = status->decorate(d.selectedIcon);
        }
        d.label = entry.railLabel;
        d.tooltip = KeyboardShortcutsScope::hintFor(this, entry.action, entry.railLabel);
        d.startsGroup = resourcesRailStartsGroup(previous, index);
        if (index == supportSubDestinationIndex) {
            // The callback is stored in the rail's data, so it holds a guarded pointer instead of
            // a bare this.
            QPointer<ResourcesHubRail> self(this);
            d.onFocusNodeResolved = [self](QWidget* node) {
                if (self)
                    self->supportFocusNode_ = node;
            };
        }
        destinations.append(std::move(d));
        previous = index;
    }
    rail_->setDestinations(std::move(destinations));
    // Positions can shift when an entry appears or disappears, so the selection is worked out
    // again from the index.
    rail_->setSelectedIndex(indices_.contains(state_.selectedSubDestinationIndex)
            ? std::optional<int>(int(indices_.indexOf(state_.selectedSubDestinationIndex)))
            : std::nullopt);
}

void ResourcesHubRail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Visibility gates the ring animation: a hidden rail keeps taking snapshots but runs no timer,
    // and showing it starts the animation if one is due.
    for (auto& [index, status] : statuses_)
        status->setShown(true);
}

void ResourcesHubRail::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    for (auto& [index, status] : statuses_)
        status->setShown(false);
}

} // namespace veloran
