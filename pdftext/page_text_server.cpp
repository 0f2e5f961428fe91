/*
 * Answers page-text requests over a pair of descriptors: the first frame supplies the document,
 * inline or as a memory file to map, then each page request gets one reply before the next is
 * read. The engine reads through a buffer that points at those bytes, so the mapping, byte array,
 * buffer and document are declared in that order and die in reverse. The exit code tells the end
 * of the input from a broken frame or a closed output.
 */
#include "pdftext/page_text_server.h"

#include "pdfview/pdf_text_frames.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veloran::pdftext {

namespace {

// A pipe may hand over fewer bytes than asked: 10 bytes can arrive as 4 and then 6. If the input
// ends part way, the result is false and `into` is only partly filled.
bool readExactly(int input, char* into, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::read(input, into, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
    }
    return true;
}

// Continues after a partial write. The program ignores SIGPIPE, so a reader that has gone shows up
// here as false.
bool writeAll(int output, const QByteArray& bytes)
{
    const char* from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(output, from, size_t(left));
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
std::optional<QByteArray> readFrame(int input, quint32 maxFrame, bool& tooLarge)
{
    char header[headerSize];
    if (!readExactly(input, header, headerSize))
        return std::nullopt;
    // The length counts the payload alone: header bytes 0, 0, 1, 0 announce 256 bytes.
    const quint32 size = qFromBigEndian<quint32>(header);
    // Checked before the allocation, so a corrupt length never sizes the buffer.
    if (size > maxFrame) {
        tooLarge = true;
        return std::nullopt;
    }
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (!readExactly(input, payload.data(), size))
        return std::nullopt;
    return payload;
}

// The pages of a sealed memory file, mapped read-only and shared with the application and the
// other helpers. Only a file that can no longer change is taken: the text read must stay that
// of the document shown.
class SharedDocument
{
public:
    SharedDocument(int descriptor, qint64 size)
    {
        constexpr int fullySealed = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;
        struct stat status;
        // Any other file (one that takes no seals) could change under the helper.
        const int seals = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GET_SEALS);
        // The size must match exactly: touching mapped pages past the file's real end would raise
        // SIGBUS.
        if (seals < 0 || size <= 0 || (seals & fullySealed) != fullySealed
            || ::fstat(descriptor, &status) != 0 || status.st_size != size)
            return;
        // The mapping outlives the descriptor, which can be closed at once.
        void* data = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, descriptor, 0);
        ::close(descriptor);
        if (data == MAP_FAILED)
            return;
        m_data = data;
        m_size = size;
    }
    ~SharedDocument()
    {
        if (m_data)
            ::munmap(m_data, size_t(m_size));
    }
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;

    // A view of the mapping, not a copy: it must not be used after this object is gone. None if
    // the constructor refused the file.
    std::optional<QByteArray> bytes() const
    {
        if (!m_data)
            return std::nullopt;
        return QByteArray::fromRawData(static_cast<const char*>(m_data), qsizetype(m_size));
    }

private:
    void* m_data = nullptr;
    qint64 m_size = 0;
};

} // namespace

ExitCode servePageText(int input, int output)
{
    bool tooLarge = false;
    std::optional<QByteArray> first = readFrame(input, maxRequestFrame, tooLarge);
    if (!first)
        return tooLarge ? brokenInput : done;
    std::optional<SharedDocument> shared;
    std::optional<QByteArray> bytes;
    if (!first->isEmpty() && quint8(first->at(0)) == quint8(FrameKind::sharedDocument)) {
        const std::optional<Frame> frame = parseFrame(*first);
        if (!frame)
            return brokenInput;
        // In this kind of frame the number is the descriptor to map.
        shared.emplace(frame->number, frame->size);
        bytes = shared->bytes();
    } else {
        bytes = takeDocument(std::move(*first));
    }
    if (!bytes)
        return brokenInput;
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        writeAll(output, openFailedFrame());
        return done;
    }
    const int pageCount = document.pageCount();
    if (!writeAll(output, openedFrame(pageCount)))
        return outputClosed;

    for (;;) {
        // Requests are a few bytes: anything larger is not ours.
        std::optional<QByteArray> payload = readFrame(input, 64, tooLarge);
        if (!payload)
            return tooLarge ? brokenInput : done;
        const std::optional<Frame> request = parseFrame(*payload);
        // Pages count from 0: of 10 pages, 9 is the last accepted and 10 ends the helper.
        if (!request || request->kind != FrameKind::page || request->number < 0
            || request->number >= pageCount)
            return brokenInput;
        const QString text = document.getAllText(request->number).text();
        // Counts two bytes per UTF-16 unit and keeps 64 spare. With a limit of 1000, 468 units
        // (936 bytes) pass and 469 do not; such a page fails alone and the loop goes on.
        const QByteArray reply = text.size() * 2 > qsizetype(maxReplyFrame) - 64
            ? pageFailedFrame(request->number)
            : textFrame(request->number, text);
        if (!writeAll(output, reply))
            return outputClosed;
    }
}

} // namespace veloran::pdftext
