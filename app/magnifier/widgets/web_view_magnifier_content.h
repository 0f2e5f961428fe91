#pragma once

#include "app/app_export.h"
#include "app/magnifier/widgets/magnifying_glass_content.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWebEnginePage>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;
class QWebEnginePage;

namespace veloran {

class PlatformWebViewSnapshotter;

// The lens over a web page: a picture of the page under the lens, taken by the host at the
// lens's magnification. Pictures are taken at once when the lens moves, changes magnification
// or shows another page, and every 100 ms while the lens lies on the current route and the
// application is in front, so that the page's own changes show. One picture is in flight at a
// time; requests made meanwhile make one more. A picture taken for an older position is drawn
// where that part of the page now lies. A picture that arrives after the lens closed, or one
// taken of a page no longer shown, changes nothing; a failed or undecodable one leaves the
// last picture.
class VELORAN_APP_EXPORT WebViewMagnifierContent : public MagnifyingGlassContent
{
    Q_OBJECT

public:
    // PNG bytes of `rect` (the view's logical coordinates) at `scale` image pixels per logical
    // pixel; none when there is no picture.
    using Snapshot = std::function<QCoro::Task<std::optional<QByteArray>>(
        const QWebEnginePage* page, QRectF rect, double scale)>;
    static constexpr std::chrono::milliseconds refreshInterval {100};

    // `snapshot` empty: the lens shows no picture.
    WebViewMagnifierContent(QWebEnginePage* controller,
        const MagnifyingGlassContentParameters& parameters, QWidget* parent, Snapshot snapshot);
    ~WebViewMagnifierContent() override;

    void setParameters(const MagnifyingGlassContentParameters& parameters) override;
    void setController(QWebEnginePage* controller);

    QWebEnginePage* controller() const { return m_controller; }
    const MagnifyingGlassContentParameters& parameters() const { return m_parameters; }
    // The picture shown, and the source rectangle it was taken for.
    const QImage& image() const { return m_image; }
    QRectF imageSourceRect() const { return m_imageSourceRect; }
    bool isTaking() const { return m_isTaking; }
    // Pictures asked for so far (diagnostics and tests).
    int snapshotCount() const { return m_snapshotCount; }
    // Where the picture lies in the lens square.
    QRectF imageLensRect() const;

signals:
    void imageReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> take(QPointer<WebViewMagnifierContent> self);
    void requestSnapshot();
    void handleRefreshTick();
    bool isInFront() const;

    QPointer<QWebEnginePage> m_controller;
    // Counts controller changes: a picture of a page no longer shown is dropped.
    quint64 m_controllerGeneration = 0;
    MagnifyingGlassContentParameters m_parameters;
    Snapshot m_snapshot;
    QTimer* m_refreshTimer;
    QImage m_image;
    QRectF m_imageSourceRect;
    bool m_isTaking = false;
    bool m_takeAgain = false;
    int m_snapshotCount = 0;
};

// The builder of the web page lens for a page, with pictures the host takes through
// `snapshotter` (null: no pictures).
VELORAN_APP_EXPORT MagnifyingGlassContent* webViewMagnifierContent(QWebEnginePage* controller,
    std::shared_ptr<PlatformWebViewSnapshotter> snapshotter, QWidget* parent,
    const MagnifyingGlassContentParameters& parameters);

} // namespace veloran
