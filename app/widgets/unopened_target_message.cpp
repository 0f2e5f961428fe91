/*
 * Builds the message for a target that could not be opened and hands it to a snack host found from
 * the context.
 */
#include "app/widgets/unopened_target_message.h"

#include "app/widgets/navigator.h"
#include "app/widgets/snack_message_host.h"

#include <QApplication>
#include <QClipboard>

namespace veloran {

namespace {

// Long enough to read an address and reach for Copy.
constexpr int unopenedMessageDurationMs = 10000;

} // namespace

QString unopenedLinkText()
{
    return QStringLiteral("Unable to open the link on this device.");
}

QString unopenedTargetText(const QString& text, const QString& target)
{
    return text + QLatin1Char('\n') + target;
}

bool showUnopenedTargetMessage(QWidget* context, const QString& text, const QString& target)
{
    // The host nearest the context wins; the navigator's first screen is tried only when the
    // context has none.
    SnackMessageHost* host = SnackMessageHost::maybeOf(context);
    if (!host) {
        const Navigator* navigator = Navigator::maybeOf(context);
        host = navigator ? SnackMessageHost::maybeOf(navigator->firstScreen()) : nullptr;
    }
    if (!host) {
        // The log gets the text but not the target; false tells the caller that nothing was shown.
        qWarning("No place for the message \"%s\"", qUtf8Printable(text));
        return false;
    }
    SnackMessage message;
    message.text = unopenedTargetText(text, target);
    message.actionLabel = QStringLiteral("Copy");
    // Captured by value: Copy is pressed after this call has returned, when the reference may be
    // dead.
    message.action = [target] { QApplication::clipboard()->setText(target); };
    message.durationMs = unopenedMessageDurationMs;
    host->showMessage(std::move(message));
    return true;
}

} // namespace veloran
