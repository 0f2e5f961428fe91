/*
 * Draws and lays out the floating panel and keeps a line-edit copy in step with its field. Keys
 * typed into the copy go to the field through the forwarding base class, and the field's signals
 * bring text, cursor and selection back through syncFromField(). Cursor and selection changes made
 * in the copy travel the other way through syncToField(), and m_syncing stops the two from
 * answering each other. The panel's owner supplies button targets with setNeighbours() and the
 * position and lift with place().
 */
#include "app/widgets/typing_panel.h"

#include "app/theme/app_color_scheme.h"
#include "app/theme/icon_glyph.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/typing_panel_text_copy.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

namespace veloran {

namespace {

// place() lays out with these sizes, while typingPanelGeometry() works out the panel's width from
// its own 8 and 96, twice arrowWidth. They have to change together to keep the contents aligned
// with the surface.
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
        , m_glyph {glyph}
    {
        setObjectName(QLatin1String(key));
        setToolTip(name);
        setAccessibleName(name);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse()
        // test in paintEvent() needs.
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
        paintIconGlyph(painter, box, m_glyph, IconFill::outlined, color, layoutDirection());
    }

private:
    IconGlyph m_glyph;
};

} // namespace

// `field` must not be null. Settings such as echo mode and alignment are copied once, here; later
// changes of text, cursor and selection arrive through the connections, those of palette and font
// through the event filter.
TypingPanelCopy::TypingPanelCopy(QLineEdit* field, QWidget* parent)
    : TypingPanelForwardingCopy<QLineEdit>(field, parent)
{
    // Reachable by pointer only: Tab never lands here.
    setFocusPolicy(Qt::ClickFocus);
    setPlaceholderText(field->placeholderText());
    setEchoMode(field->echoMode());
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
    field->installEventFilter(this);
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

// The text goes in first, because a cursor position past the end of the old text would be ignored.
// The setters can emit the copy's own signals, so m_syncing stays set to the end; otherwise
// syncToField() would push a half-updated cursor back to the field.
void TypingPanelCopy::syncFromField()
{
    if (!m_field || m_syncing)
        return;
    m_syncing = true;
    // setText() drops the selection and the undo history and moves the cursor to the end, so equal
    // text is left alone.
    if (text() != m_field->text())
        setText(m_field->text());
    if (m_field->hasSelectedText()) {
        // A negative length selects backwards. With the text from 1 to 3 selected and the cursor
        // at 1, start is 1 and length 2, so setSelection(3, -2) leaves the cursor at 1.
        const int start = m_field->selectionStart();
        const int length = m_field->selectionLength();
        // Keep the cursor at the end the field has it.
        if (m_field->cursorPosition() == start)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    } else {
        setCursorPosition(m_field->cursorPosition());
    }
    m_syncing = false;
}

void TypingPanelCopy::syncToField()
{
    if (!m_field || m_syncing)
        return;
    m_syncing = true;
    if (hasSelectedText()) {
        const int start = selectionStart();
        const int length = selectionLength();
        if (cursorPosition() == start)
            m_field->setSelection(start + length, -length);
        else
            m_field->setSelection(start, length);
    } else {
        m_field->setCursorPosition(cursorPosition());
    }
    m_syncing = false;
}

// Qt calls this for Tab before keyPressEvent() could forward the key, so the field gets its Tab
// from here. Once the field is gone, the copy moves the focus like an ordinary line edit.
bool TypingPanelCopy::focusNextPrevChild(bool next)
{
    if (!m_field)
        return QLineEdit::focusNextPrevChild(next);
    return moveFocusOnFromField(next);
}

namespace {

// The field must be of one of these two kinds: for another widget the last cast gives null, which
// the TypingPanelCopy constructor dereferences.
QWidget* copyOf(QWidget* field, QWidget* panel)
{
    if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        return new TypingPanelTextCopy(text, panel);
    return new TypingPanelCopy(qobject_cast<QLineEdit*>(field), panel);
}

} // namespace

TypingPanel::TypingPanel(QWidget* field, QWidget* window,
    const std::function<QWidget*(QWidget* copy, QWidget* parent)>& look)
    : QWidget(window)
    , m_copy(copyOf(field, this))
    , m_previous(new ArrowButton(0xEAA7, tr("Previous Field"), "typing-panel-previous-field", this))
    , m_next(new ArrowButton(0xEAAA, tr("Next Field"), "typing-panel-next-field", this))
    , m_fade(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("typing-panel"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setGraphicsEffect(m_fade);
    if (look) {
        m_look = look(m_copy, this);
        // The look draws the field's frame: the copy keeps the field's own text margins.
        auto* line = qobject_cast<QLineEdit*>(m_copy);
        // For a frameless field the copy's constructor added 12 to the left margin to suit the
        // panel's own outline; this takes it back.
        if (auto* fieldLine = qobject_cast<QLineEdit*>(field); line && fieldLine)
            line->setTextMargins(fieldLine->textMargins());
    }
    // The targets are read at the moment of the click, so setNeighbours() needs no reconnecting,
    // and a target destroyed meanwhile reads as null and is skipped.
    auto focusOn = [](const QPointer<QWidget>& target) {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    };
    connect(
        m_previous, &QAbstractButton::clicked, this, [this, focusOn] { focusOn(m_previousField); });
    connect(m_next, &QAbstractButton::clicked, this, [this, focusOn] { focusOn(m_nextField); });
}

void TypingPanel::setNeighbours(QWidget* previous, QWidget* next)
{
    m_previousField = previous;
    m_nextField = next;
    m_previous->setEnabled(previous != nullptr);
    m_next->setEnabled(next != nullptr);
}

// The widget is larger than `surface` by shadowMargin on each side, and the offset shrinks as
// `lift` grows. For a surface 56 high, lift 0 puts it 67.2 lower, lift 0.5 puts it 33.6 lower and
// lift 1 exactly in place.
void TypingPanel::place(
    const QRectF& surface, qreal copyWidth, int fieldHeight, bool arrows, qreal lift)
{
    const QRectF moved = surface.translated(0, (1 - lift) * 1.2 * surface.height());
    setGeometry(
        moved.toAlignedRect().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
    m_lift = lift;
    m_fade->setOpacity(lift);
    // An effect renders through a pixmap; off once fully shown keeps the text crisp.
    m_fade->setEnabled(lift < 1);

    // Coordinates are the panel's own from here on. With arrows, the previous button starts at 16
    // and the field at 64; without them the field starts at 16.
    int x = shadowMargin + innerMargin;
    const int y = shadowMargin + innerMargin;
    m_previous->setVisible(arrows);
    m_next->setVisible(arrows);
    if (arrows) {
        m_previous->setGeometry(x, y, arrowWidth, fieldHeight);
        x += arrowWidth;
    }
    shownField()->setGeometry(x, y, qRound(copyWidth), fieldHeight);
    x += qRound(copyWidth);
    if (arrows)
        m_next->setGeometry(x, y, arrowWidth, fieldHeight);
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
        QPainterPath shadow;
        shadow.addRoundedRect(surface.adjusted(-i, -i + 3, i, i + 3).adjusted(1, 1, -1, -1),
            cornerRadius + i, cornerRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 6));
    }
    QPainterPath path;
    // A pen is centred on its path, so insetting by half its width, 0.875, keeps the border's
    // outer edge on the surface's edge.
    path.addRoundedRect(
        surface.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2),
        cornerRadius, cornerRadius);
    painter.fillPath(path, popoverBackgroundColor(theme));
    painter.strokePath(path, QPen(popoverBorderColor(theme), borderWidth));

    // Only a bare, frameless line edit gets this outline: a look draws its own frame, and for a
    // multi-line copy the cast gives null.
    if (auto* line = qobject_cast<QLineEdit*>(m_copy); line && !line->hasFrame() && !m_look) {
        const QRectF field = QRectF(m_copy->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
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
