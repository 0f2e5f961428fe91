/*
 * Answers a call with PNG bytes of part of a web view. The handler checks the numbers before it
 * looks up the view, so the order of the checks decides which error the application sees. The
 * static snapshot then grabs the whole widget, draws the wanted part into a new image and encodes
 * it. A failure there comes back as an empty optional and becomes a single error code.
 */
#include "host/channels/web_view_snapshot_channel.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWebEngineView>
#include <cmath>

namespace veloran {

const QString WebViewSnapshotChannel::channelName = QStringLiteral("veloran/web_view_snapshot");

WebViewSnapshotChannel::WebViewSnapshotChannel(WebViewLookup lookup)
    : m_lookup(std::move(lookup))
{ }

WebViewSnapshotChannel::~WebViewSnapshotChannel()
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void WebViewSnapshotChannel::registerWith(BinaryMessenger* messenger)
{
    m_channel.emplace(channelName, messenger);
    m_channel->setMethodCallHandler(
        [this](MethodCall call) { return handleCall(std::move(call)); });
}

QCoro::Task<MethodResult> WebViewSnapshotChannel::handleCall(MethodCall call)
{
    if (call.method != QLatin1String("snapshot"))
        co_return MethodResult::notImplemented();
    const QCborMap arguments = channelArguments(call.arguments);
    const std::optional<double> x = channelNumber(arguments, "x");
    const std::optional<double> y = channelNumber(arguments, "y");
    const std::optional<double> width = channelNumber(arguments, "width");
    const std::optional<double> height = channelNumber(arguments, "height");
    const std::optional<double> scale = channelNumber(arguments, "scale");
    // A missing number, or below a size or scale that is not positive, gets the same answer as an
    // unknown view; only NaN and infinity count as bad arguments.
    if (!x || !y || !width || !height || !scale)
        co_return webViewNotFound();
    for (const double value : {*x, *y, *width, *height, *scale}) {
        if (!std::isfinite(value))
            co_return MethodResult::error(QStringLiteral("BAD_ARGUMENTS"),
                QStringLiteral("The snapshot rectangle is not finite."));
    }
    if (!(*width > 0) || !(*height > 0) || !(*scale > 0))
        co_return webViewNotFound();
    // Nothing is awaited between this lookup and the grab, so the view is used in the same turn of
    // the event loop that found it.
    QWebEngineView* view = channelWebView(arguments, m_lookup);
    if (!view)
        co_return webViewNotFound();
    const std::optional<QByteArray> png = snapshot(view, QRectF(*x, *y, *width, *height), *scale);
    if (!png)
        co_return MethodResult::error(QStringLiteral("SNAPSHOT_FAILED"));
    co_return MethodResult::success(*png);
}

std::optional<QByteArray> WebViewSnapshotChannel::snapshot(
    QWebEngineView* view, QRectF rect, double scale)
{
    // Rounded up to keep a partly covered last pixel: 33.3 wide at scale 1.5 is 49.95 and gives
    // 50. The limits are checked on the doubles, before a huge value could overflow the cast to
    // int.
    const double imageWidth = std::ceil(rect.width() * scale);
    const double imageHeight = std::ceil(rect.height() * scale);
    if (imageWidth < 1 || imageHeight < 1 || imageWidth > maximumSide || imageHeight > maximumSide)
        return std::nullopt;
    const QPixmap shown = view->grab();
    if (shown.isNull())
        return std::nullopt;
    QImage image(int(imageWidth), int(imageHeight), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // What lies outside the view stays transparent.
    image.fill(Qt::transparent);
    {
        // The grabbed pixmap is in device pixels, so the source rectangle is multiplied by the
        // ratio: x 10 and width 50 at ratio 2 read 100 pixels from 20 on, and at scale 3 they fill
        // 150 image pixels.
        const double ratio = shown.devicePixelRatio();
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(0, 0, rect.width() * scale, rect.height() * scale), shown,
            QRectF(
                rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
    }
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace veloran
