/*
 * Keeps a second text editor in step with a field in both directions. Changes to the field's text,
 * cursor or selection are pulled into the copy, while cursor and selection changes made in the
 * copy are pushed back. Text itself flows only from field to copy: keys and composed input are
 * sent to the field, and its signals then bring the result here. One flag shared by both
 * directions stops an update from echoing back.
 */
#include "app/controls/typing_panel_text_copy.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>

namespace veloran {

TypingPanelTextCopy::TypingPanelTextCopy(QPlainTextEdit* field, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_field(field)
{
    // Reachable by pointer only: Tab never lands here.
    setFocusPolicy(Qt::ClickFocus);
    setPlaceholderText(field->placeholderText());
    setLineWrapMode(field->lineWrapMode());
    setWordWrapMode(field->wordWrapMode());
    setTabChangesFocus(field->tabChangesFocus());
    setFont(field->font());
    setStyleSheet(field->styleSheet());
    // Polishing now applies the style sheet at once; left until the first show, it could come
    // after the palette set on the next line and change it again.
    ensurePolished();
    setPalette(field->palette());
    field->installEventFilter(this);
    syncFromField();
    connect(field, &QPlainTextEdit::textChanged, this, &TypingPanelTextCopy::syncFromField);
    connect(
        field, &QPlainTextEdit::cursorPositionChanged, this, &TypingPanelTextCopy::syncFromField);
    connect(field, &QPlainTextEdit::selectionChanged, this, &TypingPanelTextCopy::syncFromField);
    // Pointer selection happens in the copy: the field follows it.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TypingPanelTextCopy::syncToField);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TypingPanelTextCopy::syncToField);
}

void TypingPanelTextCopy::syncFromField()
{
    if (!m_field || m_syncing)
        return;
    // Setting text or cursor below emits this widget's own signals, which lead to syncToField.
    // Without the flag, the cursor reset by setPlainText would be pushed onto the field.
    m_syncing = true;
    // Replacing the text resets cursor and selection, so plain cursor moves leave the document
    // alone.
    if (toPlainText() != m_field->toPlainText())
        setPlainText(m_field->toPlainText());
    const QTextCursor from = m_field->textCursor();
    QTextCursor cursor = textCursor();
    // Anchor first, then position, keeps the direction of the selection: anchor 8 and position 3
    // select backwards, with the cursor at the left end.
    cursor.setPosition(from.anchor());
    cursor.setPosition(from.position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    m_syncing = false;
}

void TypingPanelTextCopy::syncToField()
{
    if (!m_field || m_syncing)
        return;
    m_syncing = true;
    const QTextCursor from = textCursor();
    // A QTextCursor belongs to one document, so only the positions are carried over to a cursor of
    // the field's.
    QTextCursor cursor = m_field->textCursor();
    cursor.setPosition(from.anchor());
    cursor.setPosition(from.position(), QTextCursor::KeepAnchor);
    m_field->setTextCursor(cursor);
    m_syncing = false;
}

bool TypingPanelTextCopy::eventFilter(QObject* watched, QEvent* event)
{
    // The field's colours and font follow the theme: so does the copy.
    if (watched == m_field && event->type() == QEvent::PaletteChange)
        setPalette(m_field->palette());
    else if (watched == m_field && event->type() == QEvent::FontChange)
        setFont(m_field->font());
    return QPlainTextEdit::eventFilter(watched, event);
}

bool TypingPanelTextCopy::event(QEvent* event)
{
    // The field decides which keys it claims from shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_field) {
        // The same event object is passed on, so the field's accept or ignore is what Qt reads
        // from it afterwards.
        QCoreApplication::sendEvent(m_field, event);
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TypingPanelTextCopy::keyPressEvent(QKeyEvent* event)
{
    if (m_field)
        QCoreApplication::sendEvent(m_field, event);
    // Accepted even if the field ignored it or is gone, so that the key does not travel on to the
    // copy's parent.
    event->accept();
}

void TypingPanelTextCopy::keyReleaseEvent(QKeyEvent* event)
{
    if (m_field)
        QCoreApplication::sendEvent(m_field, event);
    event->accept();
}

void TypingPanelTextCopy::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_field)
        QCoreApplication::sendEvent(m_field, event);
    event->accept();
}

bool TypingPanelTextCopy::focusNextPrevChild(bool next)
{
    if (!m_field)
        return QPlainTextEdit::focusNextPrevChild(next);
    // A field that takes Tab as text gets it as a key.
    if (!m_field->tabChangesFocus())
        return false;
    // Back to the field first, then on from it, so the order is the field's own.
    QPointer<QPlainTextEdit> field = m_field;
    field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
        next ? Qt::NoModifier : Qt::ShiftModifier);
    // Moving the focus can run handlers that delete the field; the guarded pointer is then null.
    if (field)
        QCoreApplication::sendEvent(field, &tab);
    // True ends Qt's handling of the key. False would pass it to keyPressEvent, and the field
    // would get Tab twice.
    return true;
}

} // namespace veloran
