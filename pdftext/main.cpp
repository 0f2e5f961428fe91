// veloran-pdf-text: reads the text of a document's pages for the application that started it.
// It speaks only through its standard input and output (pdfview/pdf_text_frames.h): the
// document's bytes first, then page requests, each answered in order. It ends when its input
// ends or its parent dies, and at the first frame that breaks the protocol.

#include "pdfview/pdf_text_frames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace veloran::pdftext;

enum ExitCode { done = 0, brokenInput = 2, orphaned = 3, outputClosed = 4 };

bool readExactly(char* into, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::read(STDIN_FILENO, into, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
    }
    return true;
}

bool writeAll(const QByteArray& bytes)
{
    const char* from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, from, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        left -= n;
    }
    return true;
}

// The next payload; none at the end of the input. `tooLarge` tells a broken length apart.
std::optional<QByteArray> readFrame(quint32 maxFrame, bool& tooLarge)
{
    char header[kHeaderSize];
    if (!readExactly(header, kHeaderSize))
        return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > maxFrame) {
        tooLarge = true;
        return std::nullopt;
    }
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (!readExactly(payload.data(), size))
        return std::nullopt;
    return payload;
}

} // namespace

int main(int argc, char** argv)
{
    // Never outlive the application, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return orphaned;
    std::signal(SIGPIPE, SIG_IGN);
    // Below the application: the viewer's renders and input come first on a busy machine.
    ::setpriority(PRIO_PROCESS, 0, 10);
    QCoreApplication app(argc, argv);

    bool tooLarge = false;
    std::optional<QByteArray> first = readFrame(kMaxRequestFrame, tooLarge);
    if (!first)
        return tooLarge ? brokenInput : done;
    std::optional<QByteArray> bytes = takeDocument(std::move(*first));
    if (!bytes)
        return brokenInput;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        writeAll(openFailedFrame());
        return done;
    }
    const int pageCount = document.pageCount();
    if (!writeAll(openedFrame(pageCount)))
        return outputClosed;

    for (;;) {
        // Requests are a few bytes: anything larger is not ours.
        std::optional<QByteArray> payload = readFrame(64, tooLarge);
        if (!payload)
            return tooLarge ? brokenInput : done;
        const std::optional<Frame> request = parseFrame(*payload);
        if (!request || request->kind != FrameKind::page || request->number < 0
            || request->number >= pageCount)
            return brokenInput;
        const QString text = document.getAllText(request->number).text();
        const QByteArray reply = text.size() * 2 > qsizetype(kMaxReplyFrame) - 64
            ? pageFailedFrame(request->number)
            : textFrame(request->number, text);
        if (!writeAll(reply))
            return outputClosed;
    }
}
