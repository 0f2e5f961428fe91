#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace veloran {

// What every floating copy of a field shares, whatever its editor: it hands every key and
// input-method event to the field, lets the field decide which keys it claims from shortcuts,
// and follows the field's colours and font. `Editor` is the field's own widget class.
template<class Editor> class TypingPanelForwardingCopy : public Editor
{
public:
    Editor* field() const { return m_field; }

protected:
    TypingPanelForwardingCopy(Editor* field, QWidget* parent)
        : Editor(parent)
        , m_field(field)
    { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The field's colours and font follow the theme: so does the copy.
        if (watched == m_field && event->type() == QEvent::PaletteChange)
            this->setPalette(m_field->palette());
        else if (watched == m_field && event->type() == QEvent::FontChange)
            this->setFont(m_field->font());
        return Editor::eventFilter(watched, event);
    }

    bool event(QEvent* event) override
    {
        // The field decides which keys it claims from shortcuts.
        if (event->type() == QEvent::ShortcutOverride && m_field) {
            QCoreApplication::sendEvent(m_field, event);
            return true;
        }
        return Editor::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override { forward(event); }
    void keyReleaseEvent(QKeyEvent* event) override { forward(event); }
    void inputMethodEvent(QInputMethodEvent* event) override { forward(event); }

    // Back to the field first, then on from it, so the order is the field's own.
    bool moveFocusOnFromField(bool next)
    {
        QPointer<Editor> field = m_field;
        field->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab,
            next ? Qt::NoModifier : Qt::ShiftModifier);
        if (field)
            QCoreApplication::sendEvent(field, &tab);
        return true;
    }

    QPointer<Editor> m_field;

private:
    void forward(QEvent* event)
    {
        if (m_field)
            QCoreApplication::sendEvent(m_field, event);
        event->accept();
    }
};

} // namespace veloran
