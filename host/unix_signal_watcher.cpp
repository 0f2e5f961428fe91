/*
 * Turns Unix signals into Qt signals through a pipe: the handler writes the signal's number as one
 * byte, and a socket notifier makes the event loop call readPipe(), which emits it. The
 * descriptors are globals because a handler receives no object, so one watcher at a time can be
 * active. The destructor restores the earlier handlers before it closes the pipe.
 */
#include "host/unix_signal_watcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace veloran {

namespace {

// Read end and write end; -1 while no watcher exists. The handler may only touch these.
volatile sig_atomic_t writeFd = -1;
int readFd = -1;

extern "C" void onSignal(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (writeFd >= 0) {
        // A full pipe already holds a pending request; losing this byte is harmless.
        const ssize_t written = ::write(writeFd, &byte, 1);
        static_cast<void>(written);
    }
    errno = savedErrno;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QList<int> signalNumbers, QObject* parent)
    : QObject(parent)
    , m_signals(std::move(signalNumbers))
{
    if (readFd >= 0) {
        std::fprintf(stderr, "Veloran: a signal watcher already exists; signals stay default.\n");
        m_signals.clear();
        return;
    }
    int fds[2];
    // Non-blocking, so that the handler cannot hang on a full pipe nor readPipe() on an empty one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(
            stderr, "Veloran: cannot watch termination signals: %s\n", std::strerror(errno));
        m_signals.clear();
        return;
    }
    // Set before the handlers are installed: a signal arriving in between waits in the pipe for
    // the notifier.
    readFd = fds[0];
    writeFd = fds[1];

    m_previous = std::make_unique<struct sigaction[]>(static_cast<size_t>(m_signals.size()));
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (qsizetype i = 0; i < m_signals.size(); ++i)
        ::sigaction(m_signals[i], &action, &m_previous[static_cast<size_t>(i)]);

    m_notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!m_notifier)
        return;
    for (qsizetype i = 0; i < m_signals.size(); ++i)
        ::sigaction(m_signals[i], &m_previous[static_cast<size_t>(i)], nullptr);
    delete m_notifier;
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(readFd);
    readFd = -1;
}

void UnixSignalWatcher::readPipe()
{
    unsigned char bytes[16];
    ssize_t count;
    // Twenty waiting bytes come out as 16, then 4; the next read fails and ends the loop.
    while ((count = ::read(readFd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit signalReceived(bytes[i]);
    }
}

} // namespace veloran
