#pragma once

// The frames the application and its page-text helper (veloran-pdf-text) exchange over the
// helper's standard input and output. QtCore only: the helper links nothing else of ours.
//
// A frame is a 4-byte big-endian payload length, then the payload: a kind byte and the kind's
// fields in QDataStream form (little-endian). The application sends one `document` frame first
// (the document's bytes, or `sharedDocument`: where the helper finds them), then `page` requests;
// the helper answers the document with `opened` (its page count) or `openFailed`, and each request,
// in the order asked, with `text` or `pageFailed`. Either side drops a peer whose frame is
// oversized or malformed.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QtEndian>
#include <optional>

namespace veloran::pdftext {

enum class FrameKind : quint8 {
    document = 1,
    page = 2,
    opened = 3,
    openFailed = 4,
    text = 5,
    pageFailed = 6,
    sharedDocument = 7,
};

// Largest frame the helper takes (a document) and the application takes (a page's text).
inline constexpr quint32 maxRequestFrame = 1u << 30;
inline constexpr quint32 maxReplyFrame = 64u << 20;
inline constexpr int headerSize = 4;

struct Frame
{
    FrameKind kind = FrameKind::openFailed;
    qint32 number = 0; // the page index, the page count of `opened`, or the descriptor of
                       // `sharedDocument`
    qint64 size = 0; // the document's size in bytes (`sharedDocument`)
    QString text;
};

namespace detail {

inline void prepare(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::LittleEndian);
}

inline QByteArray withHeader(const QByteArray& payload)
{
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

inline QByteArray numbered(FrameKind kind, qint32 number)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    prepare(out);
    out << quint8(kind) << number;
    return withHeader(payload);
}

} // namespace detail

// The document frame is written as this header followed by the bytes themselves, so that a
// large document is not copied into one more buffer.
inline QByteArray documentFrameHeader(qint64 documentSize)
{
    QByteArray head(headerSize + 5, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(documentSize + 5), head.data());
    head[headerSize] = char(FrameKind::document);
    qToLittleEndian<quint32>(quint32(documentSize), head.data() + headerSize + 1);
    return head;
}

// The document's bytes inside a document frame's payload (the payload is consumed), or none
// when the payload is not a well-formed document frame.
inline std::optional<QByteArray> takeDocument(QByteArray payload)
{
    if (payload.size() < 5 || quint8(payload[0]) != quint8(FrameKind::document))
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(payload.constData() + 1);
    if (qint64(size) != payload.size() - 5)
        return std::nullopt;
    payload.remove(0, 5);
    return payload;
}

// Instead of a document frame: the document is in a sealed memory file (memfd) the helper
// inherited as `descriptor`, `size` bytes long. Every helper maps the same pages read-only, so
// the document is held once however many helpers read it.
inline QByteArray sharedDocumentFrame(qint32 descriptor, qint64 size)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    detail::prepare(out);
    out << quint8(FrameKind::sharedDocument) << descriptor << size;
    return detail::withHeader(payload);
}

inline QByteArray pageFrame(qint32 pageIndex)
{
    return detail::numbered(FrameKind::page, pageIndex);
}
inline QByteArray openedFrame(qint32 pageCount)
{
    return detail::numbered(FrameKind::opened, pageCount);
}
inline QByteArray openFailedFrame()
{
    return detail::numbered(FrameKind::openFailed, 0);
}
inline QByteArray pageFailedFrame(qint32 pageIndex)
{
    return detail::numbered(FrameKind::pageFailed, pageIndex);
}
inline QByteArray textFrame(qint32 pageIndex, const QString& text)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    detail::prepare(out);
    out << quint8(FrameKind::text) << pageIndex << text;
    return detail::withHeader(payload);
}

// A sharedDocument, page, opened, openFailed, text or pageFailed frame; none when malformed
// (unknown kind, short, trailing bytes). Document frames go through takeDocument().
inline std::optional<Frame> parseFrame(const QByteArray& payload)
{
    QDataStream in(payload);
    detail::prepare(in);
    quint8 kind = 0;
    Frame frame;
    in >> kind >> frame.number;
    switch (FrameKind(kind)) {
    case FrameKind::text:
        in >> frame.text;
        break;
    case FrameKind::sharedDocument:
        in >> frame.size;
        break;
    case FrameKind::page:
    case FrameKind::opened:
    case FrameKind::openFailed:
    case FrameKind::pageFailed:
        break;
    default:
        return std::nullopt;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    frame.kind = FrameKind(kind);
    return frame;
}

// Cuts a byte stream into frame payloads. Once a length above the limit is seen the stream is
// broken for good.
class FrameReader
{
public:
    explicit FrameReader(quint32 maxFrame)
        : m_maxFrame(maxFrame)
    { }

    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    bool isBroken() const { return m_broken; }
    bool hasPartialFrame() const { return !m_buffer.isEmpty(); }

    // The next whole payload, if one is in.
    std::optional<QByteArray> next()
    {
        if (m_broken || m_buffer.size() < headerSize)
            return std::nullopt;
        const quint32 size = qFromBigEndian<quint32>(m_buffer.constData());
        if (size > m_maxFrame) {
            m_broken = true;
            return std::nullopt;
        }
        if (m_buffer.size() - headerSize < qsizetype(size))
            return std::nullopt;
        QByteArray payload = m_buffer.mid(headerSize, size);
        m_buffer.remove(0, headerSize + size);
        return payload;
    }

private:
    quint32 m_maxFrame;
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace veloran::pdftext
