#pragma once

#include "app/app_export.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace veloran {

// The floating working copy of a multi-line text field. It shows the field's text, cursor and
// selection and hands every key to the field, so the field's own handling runs as if the user
// typed there. Tab and Shift+Tab go back to the field and move on from it.
class VELORAN_APP_EXPORT TypingPanelTextCopy : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TypingPanelTextCopy(QPlainTextEdit* field, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void syncFromField();
    void syncToField();

    QPointer<QPlainTextEdit> m_field;
    bool m_syncing = false;
};

} // namespace veloran
