/*
 * Keeps a magnified picture of a web page current and paints it. Timer ticks, lens moves and page
 * changes all lead to requestSnapshot, which starts the coroutine take; that fetches PNG bytes,
 * decodes them and stores the image together with its source rectangle, from which paintEvent
 * places it. The flags m_isTaking and m_takeAgain fold overlapping requests into one running loop.
 * The coroutine can resume after the widget is gone, so it holds a QPointer and tests it after the
 * wait.
 */
#include "app/magnifier/widgets/web_view_magnifier_content.h"

#include "app/web_pages/platform_web_view_snapshotter.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/navigator.h"
#include "engine/async.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWebEnginePage>

namespace veloran {

namespace {

// The first frame of the bytes; none when they do not decode.
std::optional<QImage> decode(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QImage image = QImage::fromData(*bytes, "PNG");
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

WebViewMagnifierContent::WebViewMagnifierContent(QWebEnginePage* controller,
    const MagnifyingGlassContentParameters& parameters, QWidget* parent, Snapshot snapshot)
    : MagnifyingGlassContent(parent)
    , m_controller(controller)
    , m_parameters(parameters)
    , m_snapshot(std::move(snapshot))
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("webViewMagnifierContent"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_refreshTimer->setInterval(refreshInterval);
    connect(m_refreshTimer, &QTimer::timeout, this, &WebViewMagnifierContent::handleRefreshTick);
    m_refreshTimer->start();
    requestSnapshot();
}

WebViewMagnifierContent::~WebViewMagnifierContent() = default;

void WebViewMagnifierContent::setParameters(const MagnifyingGlassContentParameters& parameters)
{
    // Only a new source rectangle or magnification needs new pixels. The repaint does not wait for
    // them, since imageLensRect already moves the old picture to its new place.
    const bool moved = parameters.sourceRect != m_parameters.sourceRect
        || parameters.magnification != m_parameters.magnification;
    m_parameters = parameters;
    update();
    if (moved)
        requestSnapshot();
}

void WebViewMagnifierContent::setController(QWebEnginePage* controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    // Raised before the request, so a take still waiting on the old page finds a different number
    // and drops its result.
    ++m_controllerGeneration;
    requestSnapshot();
}

QRectF WebViewMagnifierContent::imageLensRect() const
{
    // Uses the current lens, not the one at the time of the take: a picture taken at left 90,
    // width 50, under a lens now at left 100 with magnification 2, starts at (90 - 100) * 2 = -20
    // and is 100 wide.
    const double m = m_parameters.magnification;
    const QRectF& source = m_parameters.sourceRect;
    return QRectF((m_imageSourceRect.left() - source.left()) * m,
        (m_imageSourceRect.top() - source.top()) * m, m_imageSourceRect.width() * m,
        m_imageSourceRect.height() * m);
}

bool WebViewMagnifierContent::isInFront() const
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const Navigator* navigator = Navigator::maybeOf(this);
    return !navigator || navigator->currentRoute() == navigator->firstRoute();
}

void WebViewMagnifierContent::handleRefreshTick()
{
    // Nobody sees the lens under a dialog or with the application behind others.
    if (isInFront())
        requestSnapshot();
}

void WebViewMagnifierContent::requestSnapshot()
{
    if (m_snapshot)
        detach(take(this));
}

QCoro::Task<> WebViewMagnifierContent::take(QPointer<WebViewMagnifierContent> self)
{
    if (self->m_isTaking) {
        self->m_takeAgain = true;
        co_return;
    }
    self->m_isTaking = true;
    try {
        do {
            // Cleared before the parameters are read, so a request made during the wait leaves it
            // set and the loop runs once more with the newer values.
            self->m_takeAgain = false;
            const MagnifyingGlassContentParameters parameters = self->m_parameters;
            const quint64 generation = self->m_controllerGeneration;
            // The web view fills the magnifiable area.
            const QRectF wanted = parameters.sourceRect.translated(-parameters.areaRect.topLeft());
            ++self->m_snapshotCount;
            auto taking = self->m_snapshot(self->m_controller, wanted, parameters.magnification);
            const std::optional<QByteArray> bytes = co_await std::move(taking);
            if (!self)
                co_return;
            // In a do-while, continue goes to the condition; the loop repeats here because
            // setController's request has set m_takeAgain.
            if (generation != self->m_controllerGeneration)
                continue;
            if (std::optional<QImage> image = decode(bytes)) {
                self->m_image = std::move(*image);
                self->m_imageSourceRect = parameters.sourceRect;
                self->update();
                emit self->imageReplaced();
            }
        } while (self->m_takeAgain);
    } catch (...) {
        // Left set after a failure, it would turn each later request into a mere m_takeAgain and
        // no picture would be taken again.
        if (self)
            self->m_isTaking = false;
        throw;
    }
    self->m_isTaking = false;
}

void WebViewMagnifierContent::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), appThemeOf(this).colorScheme.surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageLensRect(), m_image);
}

MagnifyingGlassContent* webViewMagnifierContent(QWebEnginePage* controller,
    std::shared_ptr<PlatformWebViewSnapshotter> snapshotter, QWidget* parent,
    const MagnifyingGlassContentParameters& parameters)
{
    WebViewMagnifierContent::Snapshot snapshot;
    if (snapshotter) {
        // The captured shared_ptr keeps the snapshotter alive as long as the content holds this
        // function.
        snapshot = [snapshotter](const QWebEnginePage* page, QRectF rect, double scale) {
            return snapshotter->snapshot(page, rect, scale);
        };
    }
    return new WebViewMagnifierContent(controller, parameters, parent, std::move(snapshot));
}

} // namespace veloran
