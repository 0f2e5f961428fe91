#pragma once

#include "app/app_export.h"
#include "app/widgets/typing_panel_forwarding_copy.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace veloran {

// The floating working copy of a multi-line text field. It shows the field's text, cursor and
// selection and hands every key to the field, so the field's own handling runs as if the user
// typed there. Tab and Shift+Tab go back to the field and move on from it.
class VELORAN_APP_EXPORT TypingPanelTextCopy : public TypingPanelForwardingCopy<QPlainTextEdit>
{
    Q_OBJECT

public:
    explicit TypingPanelTextCopy(QPlainTextEdit* field, QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void syncFromField();
    void syncToField();

    bool m_syncing = false;
};

} // namespace veloran
