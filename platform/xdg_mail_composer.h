#pragma once

#include "platform/mail_composer.h"
#include "platform/platform_export.h"

#include <QUrl>
#include <chrono>
#include <functional>

namespace veloran {

// How a helper program ended. `finished` false with `started` true means it was still
// running when the runner stopped waiting (a mail client that stays in the foreground).
struct ProcessOutcome
{
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString errorOutput;
};

// Opens the message with `xdg-email`, given as an argument list (never a shell string).
// When that fails and the message has no attachments, falls back to a mailto: URL through
// the desktop's URL handler; a message with attachments is not sent through mailto:, which
// would silently drop them.
class VELORAN_PLATFORM_EXPORT XdgMailComposer : public MailComposer
{
public:
    using ProcessRunner
        = std::function<QCoro::Task<ProcessOutcome>(QString program, QStringList arguments)>;
    using UrlHandler = std::function<bool(const QUrl& url)>;

    // xdg-email waited for at most five seconds; the desktop's URL handler.
    XdgMailComposer();
    XdgMailComposer(ProcessRunner runner, UrlHandler openUrl);

    QCoro::Task<bool> compose(MailDraft draft) override;

    static QStringList xdgEmailArguments(const MailDraft& draft);
    static QUrl mailtoUrl(const MailDraft& draft);

    // Runs the program and waits at most `grace` for it to end; a program still running
    // then is left to run on its own.
    static ProcessRunner processRunner(std::chrono::milliseconds grace);
    static UrlHandler desktopUrlHandler();

private:
    static QCoro::Task<bool> composeWith(ProcessRunner runner, UrlHandler openUrl, MailDraft draft);

    ProcessRunner m_runner;
    UrlHandler m_openUrl;
};

} // namespace veloran
