/*
 * Keeps a loupe on a window in step with the area it magnifies and asks to be closed on Escape. An
 * application-wide event filter notices moves, resizes, shows and hides that affect the area and
 * schedules checkArea(), which creates, updates or deletes the glass. The same filter passes key
 * presses to handleKey(), which has closeRequested() emitted and leaves the closing to its
 * receiver.
 */
#include "app/magnifier/widgets/magnifying_glass_overlay.h"

#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_scope.h"
#include "app/widgets/navigator.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace veloran {

namespace {

bool isEditableText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

} // namespace

MagnifyingGlassOverlay::MagnifyingGlassOverlay(QWidget* window, std::optional<int> tipKey,
    MagnifyingGlassAreaKey* areaKey, MagnifyingGlassContentBuilder contentBuilder,
    std::shared_ptr<MagnifyingGlassCursor> cursor)
    : QObject(window)
    , m_window(window)
    , m_tipKey(tipKey)
    , m_cursor(std::move(cursor))
    , m_areaKey(areaKey)
    , m_contentBuilder(std::move(contentBuilder))
{
    qApp->installEventFilter(this);
    if (m_areaKey)
        connect(m_areaKey, &MagnifyingGlassAreaKey::changed, this, [this] {
            watchArea();
            scheduleAreaCheck();
        });
    // checkArea() hands m_watchedArea to the glass, so it has to be set first. The check runs at
    // once here, not scheduled.
    watchArea();
    checkArea();
}

MagnifyingGlassOverlay::~MagnifyingGlassOverlay()
{
    qApp->removeEventFilter(this);
    // The window is the glass's parent, so the glass would otherwise outlive the overlay.
    delete m_glass;
}

MagnifyingGlass* MagnifyingGlassOverlay::glass() const
{
    return m_glass;
}

void MagnifyingGlassOverlay::setContentBuilder(MagnifyingGlassContentBuilder contentBuilder)
{
    // Kept even without a glass, since checkArea() uses it when it creates the next one.
    m_contentBuilder = std::move(contentBuilder);
    if (m_glass)
        m_glass->setContentBuilder(m_contentBuilder);
}

void MagnifyingGlassOverlay::watchArea()
{
    QWidget* area = m_areaKey ? m_areaKey->area() : nullptr;
    if (area == m_watchedArea)
        return;
    m_watchedArea = area;
}

void MagnifyingGlassOverlay::scheduleAreaCheck()
{
    // After the layout has settled: one check for a burst of moves and resizes.
    m_checkCall.schedule();
}

void MagnifyingGlassOverlay::checkArea()
{
    if (!m_window)
        return;
    std::optional<QRectF> area = MagnifyingGlassScope::areaRect(m_areaKey, m_window);
    // An area without width or height, such as 0 by 300, counts as none and removes the glass.
    if (area && (area->width() <= 0 || area->height() <= 0))
        area.reset();
    m_areaRect = area;
    if (!area) {
        delete m_glass;
        return;
    }
    // The window's size also places the lens: an unchanged area is handed over again.
    if (m_glass)
        m_glass->setArea(*area, m_watchedArea);
    else
        m_glass = new MagnifyingGlass(
            m_tipKey, *area, m_watchedArea, m_contentBuilder, m_cursor, m_window);
    // A child added to a window already shown stays hidden until it is shown itself.
    m_glass->show();
}

bool MagnifyingGlassOverlay::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The area, or anything it lies in, moved: read its rectangle again after the frame.
        if (watched->isWidgetType() && m_watchedArea && m_window) {
            auto* widget = static_cast<QWidget*>(watched);
            // When an ancestor moves, the area moves in the window without a Move event of its
            // own.
            if (widget == m_window || widget == m_watchedArea
                || widget->isAncestorOf(m_watchedArea))
                scheduleAreaCheck();
        }
        break;
    default:
        break;
    }
    return false;
}

// Takes a plain Escape only when nothing else has a claim on it: focus in another window, a route
// above the first one or an editable text field lets the key pass. Having no focus widget at all
// does not prevent closing.
bool MagnifyingGlassOverlay::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || !m_window || event->modifiers() != Qt::NoModifier)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != m_window->window())
        return false;
    if (Navigator* navigator = Navigator::maybeOf(m_window);
        navigator && navigator->currentRoute() != navigator->firstRoute())
        return false;
    if (focus && isEditableText(focus))
        return false;
    // Closing deletes this overlay: finish the event first.
    QTimer::singleShot(0, this, [this] { emit closeRequested(); });
    // Consumes the key, so the focused widget does not act on this Escape as well.
    return true;
}

} // namespace veloran
