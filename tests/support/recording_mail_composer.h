#pragma once

#include "platform/mail_composer.h"

#include <QList>

namespace veloran::test {

// Keeps every draft it is handed; answers `taken`.
class RecordingMailComposer : public MailComposer
{
public:
    QCoro::Task<bool> compose(MailDraft draft) override
    {
        drafts.append(draft);
        co_return taken;
    }

    QList<MailDraft> drafts;
    bool taken = true;
};

} // namespace veloran::test
