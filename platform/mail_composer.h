#pragma once

#include "platform/platform_export.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace veloran {

// A new message for the system mail client: exactly one recipient, no copies, a plain-text
// body and files to attach (absolute paths).
struct MailDraft
{
    QString recipient;
    QString subject;
    QString body;
    QStringList attachmentPaths;
};

// Opens a new message in the system mail client.
class VELORAN_PLATFORM_EXPORT MailComposer
{
public:
    virtual ~MailComposer() = default;

    // Answers whether a composer took the message with everything in it (attachments
    // included). Never throws.
    virtual QCoro::Task<bool> compose(MailDraft draft) = 0;
};

} // namespace veloran
