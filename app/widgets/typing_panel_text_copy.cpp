/*
 * Keeps a second editor in step with a multi-line field. Text flows one way, from the field to the
 * copy; cursor and selection flow both ways, since a pointer can select in either editor. The two
 * sync methods share m_syncing: the signals raised by one side's update find it set and return, so
 * an update is not echoed back.
 */
#include "app/widgets/typing_panel_text_copy.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>

namespace veloran {

TypingPanelTextCopy::TypingPanelTextCopy(QPlainTextEdit* field, QWidget* parent)
    : TypingPanelForwardingCopy<QPlainTextEdit>(field, parent)
{
    // Reachable by pointer only: Tab never lands here.
    setFocusPolicy(Qt::ClickFocus);
    setPlaceholderText(field->placeholderText());
    setLineWrapMode(field->lineWrapMode());
    setWordWrapMode(field->wordWrapMode());
    setTabChangesFocus(field->tabChangesFocus());
    setFont(field->font());
    setStyleSheet(field->styleSheet());
    // Polishing applies the style sheet now; done later, it could replace the palette set on the
    // next line.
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
    m_syncing = true;
    // setPlainText resets the cursor and the undo history, so a mere cursor move must not reload
    // equal text.
    if (toPlainText() != m_field->toPlainText())
        setPlainText(m_field->toPlainText());
    const QTextCursor from = m_field->textCursor();
    QTextCursor cursor = textCursor();
    // Anchor first, then the position with KeepAnchor: a selection made backwards, from 8 to 3,
    // keeps its direction.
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
    QTextCursor cursor = m_field->textCursor();
    cursor.setPosition(from.anchor());
    cursor.setPosition(from.position(), QTextCursor::KeepAnchor);
    m_field->setTextCursor(cursor);
    m_syncing = false;
}

// The field decides what Tab does; once it is gone, the copy falls back to the ordinary focus
// chain.
bool TypingPanelTextCopy::focusNextPrevChild(bool next)
{
    if (!m_field)
        return QPlainTextEdit::focusNextPrevChild(next);
    // A field that takes Tab as text gets it as a key.
    if (!m_field->tabChangesFocus())
        return false;
    return moveFocusOnFromField(next);
}

} // namespace veloran
