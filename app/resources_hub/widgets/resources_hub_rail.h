#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_download_snapshot.h"
#include "app/widgets/overflow_navigation_rail.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace veloran {

struct ResourcesSubDestinationIcon;

// Draws a 24 × 24 asset image tinted with the rail's colour (source-in), so that it follows
// the selected and unselected colours like a glyph.
VELORAN_APP_EXPORT RailIconPainter resourcesAssetIcon(const QString& assetPath);
VELORAN_APP_EXPORT RailIconPainter resourcesRailIcon(const ResourcesSubDestinationIcon& icon);

// A document's download state drawn on its rail icon, by the rules of PdfDownloadStatusIcon:
// the progress ring while a first download is prepared or runs, the error dot after a
// failure, nothing once a copy is cached or without a snapshot. The rail takes painters, not
// widgets, so the ring is painted here and its travelling arc repaints `repaintTarget`.
class VELORAN_APP_EXPORT ResourcesRailDownloadStatus : public QObject
{
    Q_OBJECT
public:
    explicit ResourcesRailDownloadStatus(QWidget* repaintTarget);
    ~ResourcesRailDownloadStatus() override;

    void setSnapshot(std::optional<PdfDownloadSnapshot> snapshot);
    const std::optional<PdfDownloadSnapshot>& snapshot() const { return m_snapshot; }
    bool isActive() const;
    bool isIndeterminate() const;
    bool showsErrorBadge() const;
    bool isAnimating() const;
    // Starts or stops the arc with the rail's visibility.
    void setShown(bool shown);

    RailIconPainter decorate(RailIconPainter icon) const;

private:
    void updateAnimation();
    void paintDecoration(QPainter& painter, const QRectF& box) const;

    QPointer<QWidget> m_repaintTarget;
    std::optional<PdfDownloadSnapshot> m_snapshot;
    QVariantAnimation* m_phase;
    bool m_shown = false;
};

// The Resources hub's rail: the visible entries with their groups, the documents' status
// badges and the shortcut tooltips, around an OverflowNavigationRail. It shows what it is
// told and reports picks; Open Logs Folder is reported as such and never selected.
class VELORAN_APP_EXPORT ResourcesHubRail : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        int selectedSubDestinationIndex = 0;
        bool isExpanded = false;
        bool showOpenLogsFolder = false;
        // Given only while the document has no cached copy.
        std::optional<PdfDownloadSnapshot> handbookSnapshot;
        std::optional<PdfDownloadSnapshot> userManualSnapshot;
    };

    explicit ResourcesHubRail(QWidget* parent = nullptr);
    ~ResourcesHubRail() override;

    void setState(const State& state);
    const State& state() const { return m_state; }
    OverflowNavigationRail* rail() const { return m_rail; }
    // The sub-destination index at each rail position.
    const QList<int>& indices() const { return m_indices; }
    ResourcesRailDownloadStatus* downloadStatus(int subDestinationIndex) const;
    // The rail's Support entry (or More while Support sits in its menu), once known.
    QWidget* supportFocusNode() const { return m_supportFocusNode; }
    // Rebuilds the entries (labels, tooltips with the current shortcuts).
    void refresh();

signals:
    void subDestinationSelected(int index);
    void openLogsFolderRequested();
    void toggleExpandedRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    State m_state;
    OverflowNavigationRail* m_rail;
    QList<int> m_indices;
    std::map<int, ResourcesRailDownloadStatus*> m_statuses;
    QPointer<QWidget> m_supportFocusNode;
};

} // namespace veloran
