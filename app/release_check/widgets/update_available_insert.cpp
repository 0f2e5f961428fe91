/*
 * Paints the sliding release banner and decides when it shows. The outer, scoped widget looks up
 * the controller, creates or deletes the inner banner to match, and turns the controller's state
 * into shown or hidden on each change. The inner banner animates one number, m_slide, from which
 * paintEvent derives the offset of surface and text; a click on it opens the release dialog.
 * Nothing is laid out by a QLayout, so the outer widget places the banner by hand.
 */
#include "app/release_check/widgets/update_available_insert.h"

#include "app/release_check/widgets/update_available_dialog.h"
#include "app/release_check/widgets/update_notice_scope.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "engine/async.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace veloran {

namespace {

const QString firstLine = QStringLiteral("A new version is available");
const QString secondLine = QStringLiteral("Click here to download it");
constexpr qreal fontPixelSize = 11;
constexpr qreal lineHeight = 1.2;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 6;
constexpr qreal cornerRadius = 8;

// Shared by sizeHint and paintEvent, so the text is measured with the same fonts it is drawn in.
QFont bannerFont(const QFont& base, bool bold)
{
    QFont font = typeScaleFont(TypeScale::labelSmall, base);
    font.setPixelSize(int(fontPixelSize));
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// The banner stands out in both themes: it takes the scheme of the other brightness.
AppColorScheme bannerColors(const QWidget* widget)
{
    const Brightness current = appThemeOf(widget).brightness();
    return AppColorScheme::fromSeed(
        current == Brightness::light ? Brightness::dark : Brightness::light);
}

} // namespace

UpdateAvailableInsert::UpdateAvailableInsert(
    UpdateNoticeController* controller, bool visible, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_visible(visible)
    , m_slide(visible ? 1 : 0)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("updateAvailableInsert"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(firstLine + QLatin1Char('\n') + secondLine);
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    m_animation->setDuration(slideDurationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slide = value.toReal();
        update();
    });
}

void UpdateAvailableInsert::setShown(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    m_animation->stop();
    // Starts from where the banner is now, so a reversal halfway does not jump: hidden at 0.6, it
    // runs from 0.6 to 0, still over the full duration.
    m_animation->setStartValue(m_slide);
    m_animation->setEndValue(visible ? 1.0 : 0.0);
    m_animation->start();
}

// The wider of the two lines sets the width. The height is 2 * 11 * 1.2 = 26.4, rounded up to 27,
// plus 12 of padding and 3 for the shadow: 42 px.
QSize UpdateAvailableInsert::sizeHint() const
{
    const QFontMetricsF bold(bannerFont(font(), true));
    const QFontMetricsF regular(bannerFont(font(), false));
    const qreal textWidth
        = std::max(bold.horizontalAdvance(firstLine), regular.horizontalAdvance(secondLine));
    const qreal textHeight = 2 * fontPixelSize * lineHeight;
    // Room below for the shadow of the raised surface.
    return QSize(int(std::ceil(textWidth)) + 2 * horizontalPadding,
        int(std::ceil(textHeight)) + 2 * verticalPadding + 3);
}

void UpdateAvailableInsert::paintEvent(QPaintEvent*)
{
    if (m_slide <= 0)
        return;
    const AppColorScheme colors = bannerColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal surfaceHeight = height() - 3;
    // Moves everything drawn after it, text included. At height 42 the surface is 39 px high, so a
    // slide of 0.5 shifts it up by 19.5 px and the widget's top edge clips the rest.
    painter.translate(0, -surfaceHeight * (1 - m_slide));

    QPainterPath surface;
    const QRectF box(0, 0, width(), surfaceHeight);
    surface.moveTo(box.topLeft());
    surface.lineTo(box.topRight());
    surface.lineTo(box.right(), box.bottom() - cornerRadius);
    surface.quadTo(box.bottomRight(), QPointF(box.right() - cornerRadius, box.bottom()));
    surface.lineTo(box.left() + cornerRadius, box.bottom());
    surface.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - cornerRadius));
    surface.closeSubpath();
    // The three copies overlap: the first pixel row below the surface is covered by all of them,
    // the second by two, the third by one, so the shadow fades downwards. It goes as soon as
    // hiding starts, not when the slide ends.
    if (m_visible) {
        // Elevation 2: a soft shadow under the surface.
        for (int i = 1; i <= 3; ++i)
            painter.fillPath(surface.translated(0, i), withOpacity(colors.shadow, 0.08));
    }
    painter.fillPath(surface, colors.surface);

    const qreal line = fontPixelSize * lineHeight;
    const QRectF textArea(
        horizontalPadding, verticalPadding, width() - 2 * horizontalPadding, 2 * line);
    painter.setFont(bannerFont(font(), true));
    painter.setPen(colors.primary);
    painter.drawText(QRectF(textArea.left(), textArea.top(), textArea.width(), line),
        Qt::AlignCenter, firstLine);
    painter.setFont(bannerFont(font(), false));
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(textArea.left(), textArea.top() + line, textArea.width(), line),
        Qt::AlignCenter, secondLine);
}

// Accepting the press makes Qt send the matching release here; QWidget's default would pass the
// press on to the parent.
void UpdateAvailableInsert::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void UpdateAvailableInsert::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_controller)
        detach(showUpdateAvailableDialog(this, m_controller));
}

void UpdateAvailableInsert::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

ScopedUpdateAvailableInsert::ScopedUpdateAvailableInsert(bool alwaysWhenRelease, QWidget* parent)
    : QWidget(parent)
    , m_alwaysWhenRelease(alwaysWhenRelease)
{
    setObjectName(QStringLiteral("scopedUpdateAvailableInsert"));
    // Its place lies over the app bar's buttons: while no banner shows, clicks go through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must follow the attribute above, because bindScope can reach refresh, which clears it for a
    // visible banner.
    bindScope();
}

QSize ScopedUpdateAvailableInsert::sizeHint() const
{
    return m_insert ? m_insert->sizeHint() : QSize(0, 0);
}

// ParentChange reaches only the widget that was itself moved. Show also covers a scope attached
// later or an ancestor moved under one.
bool ScopedUpdateAvailableInsert::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        bindScope();
    return QWidget::event(event);
}

void ScopedUpdateAvailableInsert::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_insert) {
        const QSize hint = m_insert->sizeHint();
        m_insert->setGeometry((width() - hint.width()) / 2, 0, hint.width(), hint.height());
    }
}

void ScopedUpdateAvailableInsert::bindScope()
{
    UpdateNoticeController* controller = UpdateNoticeScope::maybeOf(this);
    // The second half matters when the controller has been destroyed: m_controller is then null
    // and equals a failed lookup, but the old banner still exists and has to be deleted below.
    if (controller == m_controller && (controller != nullptr) == !m_insert.isNull())
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    delete m_insert.data();
    m_controller = controller;
    if (!controller) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        updateGeometry();
        return;
    }
    // Created hidden, so that refresh at the end slides it in instead of having it appear at once.
    m_insert = new UpdateAvailableInsert(controller, false, this);
    connect(
        controller, &UpdateNoticeController::changed, this, &ScopedUpdateAvailableInsert::refresh);
    const QSize hint = m_insert->sizeHint();
    m_insert->setGeometry((width() - hint.width()) / 2, 0, hint.width(), hint.height());
    m_insert->show();
    updateGeometry();
    // The signal reports only later changes, so the present state is applied here.
    refresh();
}

void ScopedUpdateAvailableInsert::refresh()
{
    if (!m_controller || !m_insert)
        return;
    const bool hasRelease = m_controller->release().has_value();
    const bool visible = m_alwaysWhenRelease
        ? hasRelease
        : hasRelease && !m_controller->skipped() && !m_controller->dismissed();
    m_insert->setShown(visible);
    // On this container the attribute also blocks mouse events to its children, so it has to
    // change together with the banner's own.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
}

} // namespace veloran
