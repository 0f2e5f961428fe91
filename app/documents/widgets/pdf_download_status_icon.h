#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_download_snapshot.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace veloran {

// The ring around a document's rail icon: a stadium 54 x 30 (ends of radius 15) centred in
// the painted area, its whole outline in the track colour and, in the progress colour, the
// part from the top centre clockwise to `progress`, or a quarter travelling with `phase` when
// the progress is unknown. Distances along the outline are in pixels.
struct VELORAN_APP_EXPORT StadiumProgressPainter
{
    std::optional<double> progress; // 0..1, none for indeterminate
    double phase = 0; // 0..1
    QColor color;
    QColor trackColor;

    static QPainterPath outlineFor(const QSizeF& area);
    static double outlineLength();
    // The piece of the outline between two distances from the top centre.
    static QPainterPath outlineSection(const QSizeF& area, double from, double to);

    void paint(QPainter& painter, const QSizeF& area) const;
    bool shouldRepaint(const StadiumProgressPainter& previous) const
    {
        return !(*this == previous);
    }
    bool operator==(const StadiumProgressPainter&) const = default;
};

// Decorates a document's rail icon with the state of its download: a progress ring while a
// first download is prepared or runs, a small error dot after a failure, nothing once a
// cached copy exists.
class VELORAN_APP_EXPORT PdfDownloadStatusIcon : public QWidget
{
    Q_OBJECT
public:
    // Takes `child` (the icon) as its own child.
    explicit PdfDownloadStatusIcon(QWidget* child, QWidget* parent = nullptr);
    ~PdfDownloadStatusIcon() override;

    void setSnapshot(const PdfDownloadSnapshot& snapshot);
    const PdfDownloadSnapshot& snapshot() const { return m_snapshot; }

    // Not cached, and downloading or checking for updates.
    bool isActive() const;
    bool isIndeterminate() const { return isActive() && !m_snapshot.downloadProgress(); }
    bool showsErrorBadge() const
    {
        return !m_snapshot.hasCachedPdf && !isActive() && m_snapshot.failure;
    }
    bool isAnimating() const;
    // What paintEvent draws, or none when no ring is shown.
    std::optional<StadiumProgressPainter> ringPainter() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();
    void placeBadge();

    PdfDownloadSnapshot m_snapshot;
    QWidget* m_child;
    QWidget* m_badge;
    std::unique_ptr<QVariantAnimation> m_indeterminate; // made on first use
};

} // namespace veloran
