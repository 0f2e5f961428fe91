/*
 * Wraps a text field and decides when its floating panel appears, where it sits and when it
 * leaves. Focus changes, window resizes and inset changes go through scheduleCheck() to check(),
 * which compares the field's rectangle with the keyboard's top edge. A covered, focused field
 * leads to showPanel() and layoutPanel(); otherwise the slide runs backwards and
 * handleSlideFinished() hides the panel. While the panel is visible, each check starts the
 * m_follow timer, whose timeout schedules the next one.
 */
#include "app/widgets/typing_panel_field.h"

#include "app/widgets/navigator.h"
#include "app/widgets/route.h"
#include "app/widgets/typing_panel.h"
#include "app/widgets/typing_panel_inset.h"

#include <QApplication>
#include <QEasingCurve>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>

namespace veloran {

namespace {
// Room for both arrow buttons of the panel. innerMargin is used both as padding inside the surface
// and as the gap to the view's sides and the keyboard.
constexpr qreal arrowsWidth = 96;
constexpr qreal innerMargin = 8;
constexpr int slideMs = 150;
// While shown, the panel follows the keyboard and the field about once a frame.
constexpr int followMs = 16;

// The text field the copy works on: a line edit or a multi-line field, the field itself or the
// first one inside it.
QWidget* editableIn(QWidget* field)
{
    if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
        return field;
    if (auto* edit = field->findChild<QLineEdit*>())
        return edit;
    // Null when there is neither kind inside; check() and hasFocus() then return early, and the
    // wrapper just shows the field.
    return field->findChild<QPlainTextEdit*>();
}

bool isEditableText(const QWidget* widget)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    return false;
}

// The text fields of one route move among themselves: the route's screen, else the window.
QWidget* focusScopeOf(QWidget* field)
{
    if (Navigator* navigator = Navigator::maybeOf(field)) {
        const QList<Route*> routes = navigator->routes();
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            QWidget* screen = (*it)->widget();
            if (screen && screen->isAncestorOf(field))
                return screen;
        }
    }
    return field->window();
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// Arrows are dropped before the copy is narrowed. A field 300 wide needs 412 with arrows: a view
// of 500 offers 484, so they fit and the panel starts at 44. A view of 400 offers 384, so the
// panel is 316 wide without arrows, starts at 42, and the copy keeps its 300. A field of 390 there
// gets a copy of 368.
TypingPanelGeometry typingPanelGeometry(
    qreal fieldWidth, qreal viewWidth, qreal keyboardInset, bool showArrows)
{
    TypingPanelGeometry g;
    g.arrowsUsed
        = showArrows && fieldWidth + arrowsWidth + 2 * innerMargin <= viewWidth - 2 * innerMargin;
    const qreal arrows = g.arrowsUsed ? arrowsWidth : 0;
    g.width = qMin(fieldWidth + arrows + 2 * innerMargin, viewWidth - 2 * innerMargin);
    g.left = qMax((viewWidth - g.width) / 2, innerMargin);
    g.bottom = keyboardInset + innerMargin;
    g.fieldCopyWidth = qMax<qreal>(g.width - arrows - 2 * innerMargin, 0);
    return g;
}

TypingPanelField::TypingPanelField(QWidget* field, QWidget* parent)
    : QWidget(parent)
    , m_field(field)
    , m_edit(editableIn(field))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setFocusProxy(field);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const QWidget* copy = m_panel ? m_panel->copy() : nullptr;
        if (!m_edit)
            return;
        // This signal reports focus changes of the whole application, with null when the focus
        // enters or leaves it. The test of `copy` keeps such a null from matching a panel that
        // does not exist.
        if (old == m_edit || now == m_edit || (copy && (old == copy || now == copy)))
            scheduleCheck();
    });
}

TypingPanelField::~TypingPanelField()
{
    // The panel lives on the window; the focus leaving its copy must not call back here.
    disconnect(qApp, nullptr, this, nullptr);
    // Already null if the window was destroyed first and took the panel, its child, along.
    delete m_panel.data();
}

bool TypingPanelField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize && (hasFocus() || m_panel)) {
        // Moves the panel at once with the last known field rectangle; the scheduled check then
        // measures the field again.
        if (m_panel && m_panel->isVisible())
            layoutPanel();
        scheduleCheck();
    }
    return QWidget::eventFilter(watched, event);
}

// The wrapper can be moved to another window or come under another inset, so the filter and the
// connection follow it. Afterwards m_window and m_inset are both set, which check() relies on.
void TypingPanelField::watchWindow()
{
    QWidget* window = this->window();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }
    TypingPanelInset* inset = &TypingPanelInset::of(this);
    if (inset != m_inset) {
        if (m_inset)
            disconnect(m_inset, nullptr, this, nullptr);
        m_inset = inset;
        connect(inset, &TypingPanelInset::changed, this, [this] {
            if (hasFocus() || (m_panel && m_panel->isVisible()))
                scheduleCheck();
        });
    }
}

void TypingPanelField::scheduleCheck()
{
    watchWindow();
    m_checkCall.schedule();
}

bool TypingPanelField::hasFocus() const
{
    if (!m_edit)
        return false;
    // The copy stands for the field: the field keeps "the focus" while the copy has it.
    return m_edit->hasFocus() || (m_panel && m_panel->copy()->hasFocus());
}

bool TypingPanelField::isShown() const
{
    // False as soon as the panel starts sliding out, though it is still visible, so check() can
    // bring it back halfway and does not close it twice.
    return m_panel && m_panel->isVisible() && m_slide
        && m_slide->direction() == QAbstractAnimation::Forward;
}

void TypingPanelField::check()
{
    if (!m_edit || !m_field)
        return;
    watchWindow();
    const qreal keyboardHeight = m_inset->bottomInset(m_window);
    const bool rising = keyboardHeight > m_lastKeyboardHeight;
    const bool shrunk = keyboardHeight < m_lastKeyboardHeight;
    m_lastKeyboardHeight = keyboardHeight;

    std::optional<QRect> rect;
    if (m_field->isVisible())
        rect = QRect(m_field->mapTo(m_window, QPoint(0, 0)), m_field->size());
    const qreal keyboardTop = m_window->height() - keyboardHeight;
    const bool focused = hasFocus();
    // QRect::bottom() is the last row inside, hence the 1. In a window 800 high with a keyboard of
    // 300, the keyboard's top is 500: a field 40 high at 470 ends at 510 and is covered, one at
    // 460 ends at 500 and is not.
    const bool covered = focused && keyboardHeight > 0 && rect && rect->bottom() + 1 > keyboardTop;

    if (covered) {
        const QList<QWidget*> fields = textFieldsInTabOrder();
        const qsizetype index = fields.indexOf(m_edit.data());
        QWidget* previous = index > 0 ? fields.at(index - 1) : nullptr;
        QWidget* next = index >= 0 && index + 1 < fields.size() ? fields.at(index + 1) : nullptr;
        const bool arrows = fields.size() > 1;
        // showPanel() runs only when something it passes on has changed; layoutPanel() below runs
        // regardless, since the keyboard may have moved while the field stayed put.
        if (!isShown() || *rect != m_fieldRect || previous != m_previousField || next != m_nextField
            || arrows != m_showArrows) {
            m_fieldRect = *rect;
            m_previousField = previous;
            m_nextField = next;
            m_showArrows = arrows;
            showPanel();
        }
        layoutPanel();
        if (QApplication::focusWidget() == m_edit) {
            // Waits for the event loop, so the current focus change can finish, and tests again
            // because the panel or the focus may have changed by then.
            QTimer::singleShot(0, this, [this] {
                if (isShown() && m_edit && QApplication::focusWidget() == m_edit)
                    m_panel->copy()->setFocus(Qt::OtherFocusReason);
            });
        }
    } else if (isShown() && (!focused || !rising)) {
        // The focus goes back before the panel slides out, as hiding the focused copy would leave
        // Qt to choose where it goes.
        if (m_panel->copy()->hasFocus()) {
            m_edit->setFocus(Qt::OtherFocusReason);
            // The keyboard went down: the field taking the focus back must not raise it.
            if (shrunk)
                m_inset->releaseKeyboard();
        }
        // A slide in progress turns round from where it is; only a finished one has to be started.
        m_slide->setDirection(QAbstractAnimation::Backward);
        if (m_slide->state() != QAbstractAnimation::Running)
            m_slide->start();
    }

    if (m_panel && m_panel->isVisible()) {
        layoutPanel();
        m_follow->start(followMs);
    }
}

QList<QWidget*> TypingPanelField::textFieldsInTabOrder() const
{
    QWidget* scope = focusScopeOf(m_edit);
    if (scope == m_edit)
        return {m_edit.data()};
    QList<QWidget*> fields;
    // The focus chain is a ring through the window, so the walk ends when it is back at the scope.
    // The field itself is listed unconditionally, so check() can find its index. Others must
    // accept Tab: a ClickFocus widget such as TypingPanelCopy fails the mask test, while
    // StrongFocus passes.
    QWidget* w = scope;
    do {
        if (w == m_edit) {
            fields.append(w);
        } else if (scope->isAncestorOf(w) && isEditableText(w) && w->isEnabled()
            && w->isVisibleTo(scope) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && !fields.contains(w)) {
            fields.append(w);
        }
        w = w->nextInFocusChain();
    } while (w && w != scope);
    return fields;
}

void TypingPanelField::showPanel()
{
    if (!m_panel) {
        m_panel = new TypingPanel(m_edit, m_window, m_copyLook);
        m_slide = new QVariantAnimation(this);
        m_slide->setStartValue(0.0);
        m_slide->setEndValue(1.0);
        m_slide->setDuration(slideMs);
        m_slide->setEasingCurve(easeOut());
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { layoutPanel(); });
        connect(
            m_slide, &QAbstractAnimation::finished, this, &TypingPanelField::handleSlideFinished);
        m_follow = new QTimer(this);
        m_follow->setSingleShot(true);
        connect(m_follow, &QTimer::timeout, this, &TypingPanelField::scheduleCheck);
    } else if (m_panel->parentWidget() != m_window) {
        m_panel->setParent(m_window);
    }
    m_panel->setNeighbours(m_previousField, m_nextField);
    layoutPanel();
    m_panel->show();
    m_panel->raise();
    m_slide->setDirection(QAbstractAnimation::Forward);
    // A panel already fully in place stays there: an update of its neighbours or field size must
    // not replay the slide.
    if (m_slide->state() != QAbstractAnimation::Running && m_slide->currentValue().toReal() < 1)
        m_slide->start();
}

void TypingPanelField::layoutPanel()
{
    if (!m_panel || !m_window)
        return;
    const qreal inset = m_inset ? m_inset->bottomInset(m_window) : 0;
    const qreal viewWidth = m_window->width();
    const TypingPanelGeometry g
        = typingPanelGeometry(m_fieldRect.width(), viewWidth, inset, m_showArrows);
    const int fieldHeight = m_fieldRect.height();
    const qreal height = fieldHeight + 2 * innerMargin;
    // With a window 800 high, an inset of 300 and a field of 40, the bottom distance is 308 and
    // the height 56, so the surface spans 436 to 492, 8 above the keyboard.
    const QRectF surface(g.left, m_window->height() - g.bottom - height, g.width, height);
    const qreal lift = m_slide->state() == QAbstractAnimation::Running
        ? m_slide->currentValue().toReal()
        : (m_slide->direction() == QAbstractAnimation::Forward ? 1.0 : 0.0);
    m_panel->place(surface, g.fieldCopyWidth, fieldHeight, g.arrowsUsed, lift);
}

void TypingPanelField::handleSlideFinished()
{
    if (m_slide->direction() != QAbstractAnimation::Backward)
        return;
    if (m_panel)
        m_panel->hide();
    m_follow->stop();
    m_previousField = nullptr;
    m_nextField = nullptr;
    m_showArrows = false;
}

} // namespace veloran
