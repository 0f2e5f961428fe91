/*
 * Wraps a text field and floats a copy of it above the on-screen keyboard when the keyboard covers
 * it. Focus changes, window resizes, inset changes and the follow timer lead to scheduleCheck,
 * which runs check once on a later pass of the event loop. check compares the field's rectangle
 * with the keyboard's top and starts the slide in or out; layoutPanel turns the slide's value into
 * a position. The panel is a child of the window and is kept for reuse after handleSlideFinished
 * hides it.
 */
#include "app/controls/typing_panel_field.h"

#include "app/controls/typing_panel.h"
#include "app/controls/typing_panel_inset.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"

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
constexpr qreal arrowsWidth = 96;
constexpr qreal innerMargin = 8;
constexpr int slideMs = 150;
// While shown, the panel follows the keyboard and the field about once a frame.
constexpr int followMs = 16;

QLineEdit* lineEditIn(QWidget* field)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    // A compound field is followed through an inner line edit; with none, edit_ stays null and
    // check does nothing.
    return field->findChild<QLineEdit*>();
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

TypingPanelGeometry typingPanelGeometry(
    qreal fieldWidth, qreal viewWidth, qreal keyboardInset, bool showArrows)
{
    TypingPanelGeometry g;
    // A field 300 wide in a view of 800 needs 412 of 784, so the arrows fit: width 412, left 194,
    // copy 300. A field 380 wide in a view of 400 would need 492 of 384: no arrows, width 384,
    // left 8, copy 368.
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
    , field_(field)
    , edit_(lineEditIn(field))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setFocusProxy(field);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const QWidget* copy = panel_ ? panel_->copy() : nullptr;
        if (!edit_)
            return;
        if (old == edit_ || now == edit_ || (copy && (old == copy || now == copy)))
            scheduleCheck();
    });
}

TypingPanelField::~TypingPanelField()
{
    // The panel lives on the window; the focus leaving its copy must not call back here.
    disconnect(qApp, nullptr, this, nullptr);
    // The window is the panel's parent, so destroying this widget would not take the panel along.
    delete panel_.data();
}

bool TypingPanelField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize && (hasFocus() || panel_)) {
        if (panel_ && panel_->isVisible())
            layoutPanel();
        scheduleCheck();
    }
    return QWidget::eventFilter(watched, event);
}

void TypingPanelField::watchWindow()
{
    // The field can move to another window, which may bring another inset source; the old filter
    // and connection are dropped so that they no longer trigger checks here.
    QWidget* window = this->window();
    if (window != window_) {
        if (window_)
            window_->removeEventFilter(this);
        window_ = window;
        window_->installEventFilter(this);
    }
    TypingPanelInset* inset = &TypingPanelInset::of(this);
    if (inset != inset_) {
        if (inset_)
            disconnect(inset_, nullptr, this, nullptr);
        inset_ = inset;
        connect(inset, &TypingPanelInset::changed, this, [this] {
            if (hasFocus() || (panel_ && panel_->isVisible()))
                scheduleCheck();
        });
    }
}

void TypingPanelField::scheduleCheck()
{
    watchWindow();
    if (checkScheduled_)
        return;
    checkScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before check runs, so that a trigger raised inside it can schedule the next one.
        checkScheduled_ = false;
        check();
    });
}

bool TypingPanelField::hasFocus() const
{
    if (!edit_)
        return false;
    // The copy stands for the field: the field keeps "the focus" while the copy has it.
    return edit_->hasFocus() || (panel_ && panel_->copy()->hasFocus());
}

bool TypingPanelField::isShown() const
{
    // A panel sliding out is still visible but counts as not shown, which lets check bring it in
    // again.
    return panel_ && panel_->isVisible() && slide_
        && slide_->direction() == QAbstractAnimation::Forward;
}

void TypingPanelField::check()
{
    if (!edit_ || !field_)
        return;
    watchWindow();
    const qreal keyboardHeight = inset_->bottomInset(window_);
    const bool rising = keyboardHeight > lastKeyboardHeight_;
    const bool shrunk = keyboardHeight < lastKeyboardHeight_;
    lastKeyboardHeight_ = keyboardHeight;

    std::optional<QRect> rect;
    if (field_->isVisible())
        rect = QRect(field_->mapTo(window_, QPoint(0, 0)), field_->size());
    const qreal keyboardTop = window_->height() - keyboardHeight;
    const bool focused = hasFocus();
    // QRect's bottom is one less than top plus height, hence the + 1. With a window 800 high and a
    // keyboard of 300, the keyboard's top is 500: a field 40 high at 470 ends at 510 and is
    // covered, at 460 it ends at 500 and is not.
    const bool covered = focused && keyboardHeight > 0 && rect && rect->bottom() + 1 > keyboardTop;

    if (covered) {
        const QList<QWidget*> fields = textFieldsInTabOrder();
        const qsizetype index = fields.indexOf(edit_.data());
        QWidget* previous = index > 0 ? fields.at(index - 1) : nullptr;
        QWidget* next = index >= 0 && index + 1 < fields.size() ? fields.at(index + 1) : nullptr;
        const bool arrows = fields.size() > 1;
        if (!isShown() || *rect != fieldRect_ || previous != previousField_ || next != nextField_
            || arrows != showArrows_) {
            fieldRect_ = *rect;
            previousField_ = previous;
            nextField_ = next;
            showArrows_ = arrows;
            showPanel();
        }
        // Needed even after showPanel: the layout there runs before the slide starts and uses its
        // resting lift, this one uses the running value.
        layoutPanel();
        if (QApplication::focusWidget() == edit_) {
            // The focus moves to the copy in a later pass, so the conditions are tested again; it
            // may have gone elsewhere by then.
            QTimer::singleShot(0, this, [this] {
                if (isShown() && edit_ && QApplication::focusWidget() == edit_)
                    panel_->copy()->setFocus(Qt::OtherFocusReason);
            });
        }
    } else if (isShown() && (!focused || !rising)) {
        // Reached when the focus left, or when the field is clear and the keyboard is not rising.
        // A focus that already went elsewhere is not pulled back.
        if (panel_->copy()->hasFocus()) {
            edit_->setFocus(Qt::OtherFocusReason);
            // The keyboard went down: the field taking the focus back must not raise it.
            if (shrunk)
                inset_->releaseKeyboard();
        }
        slide_->setDirection(QAbstractAnimation::Backward);
        // A slide still running just turns round from where it is.
        if (slide_->state() != QAbstractAnimation::Running)
            slide_->start();
    }

    if (panel_ && panel_->isVisible()) {
        layoutPanel();
        // Each check re-arms the single-shot timer while the panel is visible, which forms the
        // follow loop; it ends once the slide out has hidden the panel.
        follow_->start(followMs);
    }
}

QList<QWidget*> TypingPanelField::textFieldsInTabOrder() const
{
    QWidget* scope = focusScopeOf(edit_);
    if (scope == edit_)
        return {edit_.data()};
    QList<QWidget*> fields;
    // The focus chain is a ring through the whole window, so the walk ends on returning to scope,
    // and widgets outside it are skipped. The field itself is listed even if it fails the tests,
    // as check looks up its index; the floating copy has click focus alone and drops out.
    QWidget* w = scope;
    do {
        if (w == edit_) {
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
    if (!panel_) {
        panel_ = new TypingPanel(edit_, window_);
        slide_ = new QVariantAnimation(this);
        slide_->setStartValue(0.0);
        slide_->setEndValue(1.0);
        slide_->setDuration(slideMs);
        slide_->setEasingCurve(easeOut());
        connect(slide_, &QVariantAnimation::valueChanged, this, [this] { layoutPanel(); });
        connect(
            slide_, &QAbstractAnimation::finished, this, &TypingPanelField::handleSlideFinished);
        follow_ = new QTimer(this);
        follow_->setSingleShot(true);
        connect(follow_, &QTimer::timeout, this, &TypingPanelField::scheduleCheck);
    } else if (panel_->parentWidget() != window_) {
        // setParent hides the widget; the show below brings it back.
        panel_->setParent(window_);
    }
    panel_->setNeighbours(previousField_, nextField_);
    layoutPanel();
    panel_->show();
    panel_->raise();
    slide_->setDirection(QAbstractAnimation::Forward);
    // A panel that is already fully up, as when just the neighbours changed, does not slide in
    // again.
    if (slide_->state() != QAbstractAnimation::Running && slide_->currentValue().toReal() < 1)
        slide_->start();
}

void TypingPanelField::layoutPanel()
{
    if (!panel_ || !window_)
        return;
    const qreal inset = inset_ ? inset_->bottomInset(window_) : 0;
    const qreal viewWidth = window_->width();
    const TypingPanelGeometry g
        = typingPanelGeometry(fieldRect_.width(), viewWidth, inset, showArrows_);
    const int fieldHeight = fieldRect_.height();
    const qreal height = fieldHeight + 2 * innerMargin;
    // With a window 800 high, a keyboard of 300 and a field of 40, the surface is 56 high at 436
    // and ends at 492, 8 above the keyboard.
    const QRectF surface(g.left, window_->height() - g.bottom - height, g.width, height);
    const qreal lift = slide_->state() == QAbstractAnimation::Running
        ? slide_->currentValue().toReal()
        : (slide_->direction() == QAbstractAnimation::Forward ? 1.0 : 0.0);
    panel_->place(surface, g.fieldCopyWidth, fieldHeight, g.arrowsUsed, lift);
}

void TypingPanelField::handleSlideFinished()
{
    // Nothing to tidy after sliding in; the rest is for a panel that has slid out.
    if (slide_->direction() != QAbstractAnimation::Backward)
        return;
    if (panel_)
        panel_->hide();
    follow_->stop();
    previousField_ = nullptr;
    nextField_ = nullptr;
    showArrows_ = false;
}

} // namespace veloran
