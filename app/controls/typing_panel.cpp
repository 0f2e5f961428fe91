/*
 * Draws a floating panel that holds a copy of a line edit, with optional arrow buttons to the
 * fields before and after. The real field owns the text: the copy forwards keys and input method
 * events to it and takes text, cursor and selection back through the field's signals, while
 * pointer selection in the copy goes the other way. syncing_ breaks the loop between the two. The
 * owner gives the panel its neighbours and calls place for each step of the slide.
 */
#include "app/controls/typing_panel.h"

#include "app/theme/app_color_scheme.h"
#include "app/theme/app_theme.h"
#include "app/theme/icon_glyph.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

namespace {

// typing_panel_field.cpp computes the panel's width from its own margin of 8 and 96 for two
// arrows, so these two values must change together with those.
constexpr int innerMargin = 8;
constexpr int arrowWidth = 48;
constexpr qreal cornerRadius = 12;
constexpr qreal borderWidth = 1.75;

// A 48-wide icon button that never takes the focus, so pressing it leaves the field focused.
class ArrowButton : public QAbstractButton
{
public:
    ArrowButton(char32_t glyph, const QString& name, const char* key, QWidget* parent)
        : QAbstractButton(parent)
        , glyph_ {glyph}
    {
        setObjectName(QLatin1String(key));
        setToolTip(name);
        setAccessibleName(name);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = appThemeOf(this);
        if (isEnabled() && underMouse())
            painter.fillRect(rect(), withOpacity(theme.colorScheme.onSurfaceVariant, 0.08));
        const QColor color
            = isEnabled() ? theme.colorScheme.onSurfaceVariant : theme.disabledColor();
        const qreal side = 24;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        paintIconGlyph(painter, box, glyph_, IconFill::outlined, color, layoutDirection());
    }

private:
    IconGlyph glyph_;
};

} // namespace

TypingPanelCopy::TypingPanelCopy(QLineEdit* field, QWidget* parent)
    : QLineEdit(parent)
    , field_(field)
{
    // Reachable by pointer only: Tab never lands here.
    setFocusPolicy(Qt::ClickFocus);
    setPlaceholderText(field->placeholderText());
    setEchoMode(field->echoMode());
    // Set before the first sync, since a line edit cuts its text to the maximum length.
    setMaxLength(field->maxLength());
    setAlignment(field->alignment());
    setFont(field->font());
    setClearButtonEnabled(field->isClearButtonEnabled());
    // The field's own look; a frameless field gets the panel's outline around its copy.
    setFrame(field->hasFrame());
    setStyleSheet(field->styleSheet());
    // After the style sheet's polish, which would reset it.
    ensurePolished();
    setPalette(field->palette());
    // The properties above are read once; from here on the filter keeps the palette and the font
    // up to date.
    field->installEventFilter(this);
    // Without a frame the text needs 12 more on the left to clear the rounded outline the panel
    // paints.
    QMargins margins = field->textMargins();
    if (!field->hasFrame())
        margins.setLeft(margins.left() + 12);
    setTextMargins(margins);
    syncFromField();
    connect(field, &QLineEdit::textChanged, this, &TypingPanelCopy::syncFromField);
    connect(field, &QLineEdit::cursorPositionChanged, this, &TypingPanelCopy::syncFromField);
    connect(field, &QLineEdit::selectionChanged, this, &TypingPanelCopy::syncFromField);
    // Pointer selection happens in the copy: the field follows it.
    connect(this, &QLineEdit::cursorPositionChanged, this, &TypingPanelCopy::syncToField);
    connect(this, &QLineEdit::selectionChanged, this, &TypingPanelCopy::syncToField);
}

void TypingPanelCopy::syncFromField()
{
    if (!field_ || syncing_)
        return;
    // setText and setSelection emit the copy's own signals, which would call syncToField and write
    // half-finished state back into the field.
    syncing_ = true;
    if (text() != field_->text())
        setText(field_->text());
    if (field_->hasSelectedText()) {
        // With 1 to 4 selected and the cursor at 1, start is 1 and length 3; setSelection(4, -3)
        // selects the same span and leaves the cursor at 1.
        const int start = field_->selectionStart();
        const int length = field_->selectionLength();
        // Keep the cursor at the end the field has it.
        if (field_->cursorPosition() == start)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    } else {
        setCursorPosition(field_->cursorPosition());
    }
    syncing_ = false;
}

void TypingPanelCopy::syncToField()
{
    if (!field_ || syncing_)
        return;
    syncing_ = true;
    // Cursor and selection travel this way but not the text, because typed edits reach the field
    // as events.
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int length = selectionLength();
        if (cursorPosition() == start)
            field_->setSelection(start + length, -length);
        else
            field_->setSelection(start, length);
    } else {
        field_->setCursorPosition(cursorPosition());
    }
    syncing_ = false;
}

bool TypingPanelCopy::eventFilter(QObject* watched, QEvent* event)
{
    // The field's colours and font follow the theme: so does the copy.
    if (watched == field_ && event->type() == QEvent::PaletteChange)
        setPalette(field_->palette());
    else if (watched == field_ && event->type() == QEvent::FontChange)
        setFont(field_->font());
    return QLineEdit::eventFilter(watched, event);
}

bool TypingPanelCopy::event(QEvent* event)
{
    // The field decides which keys it claims from shortcuts.
    if (event->type() == QEvent::ShortcutOverride && field_) {
        // The field's accept or ignore stays on the event; returning true keeps the copy from
        // giving its own answer.
        QCoreApplication::sendEvent(field_, event);
        return true;
    }
    return QLineEdit::event(event);
}

void TypingPanelCopy::keyPressEvent(QKeyEvent* event)
{
    // The copy does not insert the key itself: the field edits, and its textChanged brings the
    // result back.
    if (field_)
        QCoreApplication::sendEvent(field_, event);
    // A key the field ignored has already gone up through the field's parents; accepting it here
    // stops a second trip through the panel's.
    event->accept();
}

void TypingPanelCopy::keyReleaseEvent(QKeyEvent* event)
{
    if (field_)
        QCoreApplication::sendEvent(field_, event);
    event->accept();
}

void TypingPanelCopy::inputMethodEvent(QInputMethodEvent* event)
{
    if (field_)
        QCoreApplication::sendEvent(field_, event);
    event->accept();
}

bool TypingPanelCopy::focusNextPrevChild(bool next)
{
    if (!field_)
        return QLineEdit::focusNextPrevChild(next);
    // Back to the field first, then on from it, so the order is the field's own.
    QPointer<QLineEdit> field = field_;
    field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
        next ? Qt::NoModifier : Qt::ShiftModifier);
    // Focus handlers run inside setFocus and may delete the field, hence the guarded pointer.
    if (field)
        QCoreApplication::sendEvent(field, &tab);
    return true;
}

TypingPanel::TypingPanel(QLineEdit* field, QWidget* window)
    : QWidget(window)
    , copy_(new TypingPanelCopy(field, this))
    , previous_(new ArrowButton(0xEAA7, tr("Previous Field"), "typing-panel-previous-field", this))
    , next_(new ArrowButton(0xEAAA, tr("Next Field"), "typing-panel-next-field", this))
    , fade_(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("typing-panel"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setGraphicsEffect(fade_);
    // The lambdas below read the neighbour at the moment of the click, so setNeighbours can change
    // it without reconnecting.
    auto focusOn = [](const QPointer<QWidget>& target) {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    };
    connect(
        previous_, &QAbstractButton::clicked, this, [this, focusOn] { focusOn(previousField_); });
    connect(next_, &QAbstractButton::clicked, this, [this, focusOn] { focusOn(nextField_); });
}

void TypingPanel::setNeighbours(QWidget* previous, QWidget* next)
{
    previousField_ = previous;
    nextField_ = next;
    previous_->setEnabled(previous != nullptr);
    next_->setEnabled(next != nullptr);
}

void TypingPanel::place(
    const QRectF& surface, qreal copyWidth, int fieldHeight, bool arrows, qreal lift)
{
    // lift runs from 0, fully transparent, to 1, in place. A surface 56 high starts 67.2 lower, is
    // 33.6 lower at 0.5 and reaches its spot at 1.
    const QRectF moved = surface.translated(0, (1 - lift) * 1.2 * surface.height());
    // The widget is larger than the surface by shadowMargin on each side to give the shadow room,
    // so the child positions below start from that margin.
    setGeometry(
        moved.toAlignedRect().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
    lift_ = lift;
    fade_->setOpacity(lift);
    // An effect renders through a pixmap; off once fully shown keeps the text crisp.
    fade_->setEnabled(lift < 1);

    int x = shadowMargin + innerMargin;
    const int y = shadowMargin + innerMargin;
    previous_->setVisible(arrows);
    next_->setVisible(arrows);
    if (arrows) {
        previous_->setGeometry(x, y, arrowWidth, fieldHeight);
        x += arrowWidth;
    }
    // Measured from the surface's edge, with arrows and a copy 300 wide: previous at 8, copy at
    // 56, next at 356, ending at 404 of 412.
    copy_->setGeometry(x, y, qRound(copyWidth), fieldHeight);
    x += qRound(copyWidth);
    if (arrows)
        next_->setGeometry(x, y, arrowWidth, fieldHeight);
}

void TypingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = appThemeOf(this);
    const QRectF surface
        = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // Elevation 6: a soft shadow, darker close to the surface and offset downwards.
    for (int i = shadowMargin; i > 0; --i) {
        // Layer i reaches i - 1 past the sides and sits 3 lower. The faint layers overlap, so
        // their alpha of 6 adds up towards the surface.
        QPainterPath shadow;
        shadow.addRoundedRect(surface.adjusted(-i, -i + 3, i, i + 3).adjusted(1, 1, -1, -1),
            cornerRadius + i, cornerRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 6));
    }
    QPainterPath path;
    // A stroke is centred on its path; pulling the path in by 0.875 keeps the 1.75 border inside
    // the surface.
    path.addRoundedRect(
        surface.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
        cornerRadius, cornerRadius);
    painter.fillPath(path, popoverBackgroundColor(theme));
    painter.strokePath(path, QPen(popoverBorderColor(theme), borderWidth));

    if (!copy_->hasFrame()) {
        const QRectF field = QRectF(copy_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = qMin<qreal>(field.height() / 2, 20);
        QPainterPath outline;
        outline.addRoundedRect(field, radius, radius);
        painter.fillPath(outline, theme.colorScheme.surface);
        painter.strokePath(outline, QPen(theme.colorScheme.primary, 1));
    }
}

void TypingPanel::mousePressEvent(QMouseEvent* event)
{
    // A press on the panel counts as one inside the field: nothing else gets it.
    event->accept();
}

} // namespace veloran
