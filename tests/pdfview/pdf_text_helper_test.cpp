/*
 * These tests check a helper program that receives a PDF and page requests as framed messages on
 * its standard input and answers with framed replies on its standard output. The first two build a
 * byte stream, pass it to talk(), and compare the reply kinds and exit code with a table; page
 * text is compared with what Qt PDF extracts in the test process. One sends the document's bytes
 * inside the stream, the other sends only a descriptor and a size. The last test uses no process
 * and feeds FrameReader and parseFrame directly.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_text_frames.h"
#include "pdfview/pdf_text_helper_pool.h"

#include <QCoreApplication>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace veloran {
namespace {

using namespace veloran::test;
using namespace veloran::pdftext;

QByteArray documentFrame(const QByteArray& bytes)
{
    // The header is built from a size alone, so a case can call documentFrameHeader itself to
    // announce more bytes than it sends.
    return documentFrameHeader(bytes.size()) + bytes;
}

QByteArray rawFrame(const QByteArray& payload)
{
    QByteArray header(headerSize, Qt::Uninitialized);
    // The length counts the payload only and is big-endian, so an empty payload gives a length of
    // 0. Nothing here checks the payload, which lets cases send frames that the regular builders
    // would not produce.
    qToBigEndian<quint32>(quint32(payload.size()), header.data());
    return header + payload;
}

QByteArray fixtureBytes()
{
    QFile file(fixturePdfPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct Conversation
{
    QList<Frame> replies;
    int exitCode = -1;
    bool brokenReply = false;
};

// Runs the helper the application starts, feeds it `input`, closes its input and reads every
// reply until it ends. The helper inherits `inherited` when it is a descriptor.
Conversation talk(const QByteArray& input, int inherited = -1)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The modifier runs in the child before the program starts, so clearing the close-on-exec flag
    // there leaves the test's own descriptor unchanged. The descriptor keeps its number in the
    // helper, which is why a frame can name it.
    if (inherited >= 0)
        helper.setChildProcessModifier([inherited] { ::fcntl(inherited, F_SETFD, 0); });
    helper.start(PdfTextHelperOptions::standard().program, {});
    EXPECT_TRUE(helper.waitForStarted(10000)) << helper.errorString().toStdString();
    helper.write(input);
    // The channel closes once the pending input is written. The helper then sees the end of its
    // input, which is how the cases without a bad frame come to an end.
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(20000));
    Conversation conversation;
    // A crash becomes -1, a value no case expects, so it cannot pass for the exit code 2 of
    // refused input.
    conversation.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    FrameReader reader(maxReplyFrame);
    reader.append(helper.readAllStandardOutput());
    while (std::optional<QByteArray> payload = reader.next()) {
        const std::optional<Frame> frame = parseFrame(*payload);
        if (!frame) {
            conversation.brokenReply = true;
            break;
        }
        conversation.replies.append(*frame);
    }
    // Bytes left over after the last whole frame also count as a broken reply, so a helper that
    // stops in the middle of a frame is noticed.
    conversation.brokenReply = conversation.brokenReply || reader.hasPartialFrame();
    return conversation;
}

QString textInProcess(int pageIndex)
{
    // Each call loads the fixture again in this process, so the reference text owes nothing to the
    // helper or its frames.
    QPdfDocument document;
    document.load(fixturePdfPath());
    return document.getAllText(pageIndex).text();
}

TEST(PdfTextHelperTest, AnswersPagesInOrderAndEndsAtTheFirstFrameThatIsNotOurs)
{
    const QByteArray pdf = fixtureBytes();
    const QByteArray opened = documentFrame(pdf);
    QByteArray withTrailingByte = pageFrame(1);
    withTrailingByte.append('x');
    // The length is rewritten to include the extra byte. The frame itself is therefore well
    // formed, and only its payload is one byte too long for a page request.
    qToBigEndian<quint32>(quint32(withTrailingByte.size() - headerSize), withTrailingByte.data());
    struct Case
    {
        const char* name;
        QByteArray input;
        QList<FrameKind> replies;
        // For a text reply this is the page index, for an opened reply the value 5. Page indexes
        // start at 0, so a request for page 5 is already past the end.
        QList<qint32> numbers;
        int exitCode;
    };
    // Input that breaks the protocol ends with exit code 2, while input that merely stops, even
    // inside the document, ends with 0. Replies sent before the bad frame still count and nothing
    // follows it: after pages 0, 5 and 1 are requested, only page 0 is answered. Bytes that are no
    // PDF give openFailed and exit code 0, and the page request behind them gets no reply.
    const Case cases[] = {
        {"pages answered in the order asked", opened + pageFrame(2) + pageFrame(0),
            {FrameKind::opened, FrameKind::text, FrameKind::text}, {5, 2, 0}, 0},
        {"no request", opened, {FrameKind::opened}, {5}, 0},
        {"nothing at all", {}, {}, {}, 0},
        {"a page past the last", opened + pageFrame(0) + pageFrame(5) + pageFrame(1),
            {FrameKind::opened, FrameKind::text}, {5, 0}, 2},
        {"a negative page", opened + pageFrame(-1), {FrameKind::opened}, {5}, 2},
        {"a request before the document", pageFrame(0) + opened, {}, {}, 2},
        {"a second document", opened + opened, {FrameKind::opened}, {5}, 2},
        {"a request with a trailing byte", opened + withTrailingByte, {FrameKind::opened}, {5}, 2},
        {"a length past the limit", rawFrame({}).replace(0, 4, "\xff\xff\xff\xff"), {}, {}, 2},
        {"an oversized request", opened + rawFrame(QByteArray(100, '\2')), {FrameKind::opened}, {5},
            2},
        {"a document shorter than it says", documentFrameHeader(pdf.size() + 10) + pdf, {}, {}, 0},
        {"bytes that are no PDF", documentFrame("not a PDF at all") + pageFrame(0),
            {FrameKind::openFailed}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversation conversation = talk(c.input);
        EXPECT_FALSE(conversation.brokenReply);
        EXPECT_EQ(conversation.exitCode, c.exitCode);
        QList<FrameKind> kinds;
        QList<qint32> numbers;
        for (const Frame& frame : conversation.replies) {
            kinds.append(frame.kind);
            numbers.append(frame.number);
        }
        EXPECT_EQ(kinds, c.replies);
        EXPECT_EQ(numbers, c.numbers);
        for (const Frame& frame : conversation.replies) {
            if (frame.kind == FrameKind::text) {
                EXPECT_EQ(frame.text, textInProcess(frame.number)) << frame.number;
            }
        }
    }
}

// A memory file holding `bytes`, closed on exec; sealed against every change when `seal`.
int memoryFile(const QByteArray& bytes, bool seal)
{
    // Without MFD_ALLOW_SEALING the later attempt to add seals would fail. Close-on-exec keeps the
    // file out of the helper unless talk() is told to pass it on.
    const int descriptor = ::memfd_create("helper-test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::write(descriptor, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    // The seals must come after the write, because F_SEAL_WRITE would refuse it.
    if (seal) {
        EXPECT_EQ(::fcntl(descriptor, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW), 0);
    }
    return descriptor;
}

TEST(PdfTextHelperTest, ReadsADocumentSharedAsASealedMemoryFileAndNoOtherFile)
{
    const QByteArray pdf = fixtureBytes();
    struct Case
    {
        const char* name;
        bool seal;
        // With -1 the frame announces one byte less than the file holds, and even that small
        // difference must be refused.
        qint64 sizeAdded; // to the size the frame says
        // When false, the frame still names the descriptor's number, but the descriptor closes as
        // the helper starts.
        bool passDescriptor;
        QList<FrameKind> replies;
        int exitCode;
    };
    // Each refused case expects no reply at all, not even openFailed, and exit code 2, although
    // two valid page requests follow the document frame.
    const Case cases[] = {
        {"sealed", true, 0, true, {FrameKind::opened, FrameKind::text, FrameKind::text}, 0},
        {"not sealed: it could still change", false, 0, true, {}, 2},
        {"sealed, but its size is not the one said", true, -1, true, {}, 2},
        {"a descriptor the helper does not have", true, 0, false, {}, 2},
        {"the document's file itself: it takes no seals", true, 0, true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is picked by the start of its name, so renaming it would silently turn it into
        // a memory file case. Its seal field is not used.
        const int descriptor = std::string_view(c.name).starts_with("the document's file")
            ? ::open(QFile::encodeName(fixturePdfPath()).constData(), O_RDONLY | O_CLOEXEC)
            : memoryFile(pdf, c.seal);
        // A failed open must stop here, since talk() would read -1 as having no descriptor to
        // pass.
        ASSERT_GE(descriptor, 0);
        // The descriptor has to stay open until talk() returns, because the helper inherits it
        // only when it starts.
        const Conversation conversation = talk(
            sharedDocumentFrame(descriptor, pdf.size() + c.sizeAdded) + pageFrame(3) + pageFrame(1),
            c.passDescriptor ? descriptor : -1);
        ::close(descriptor);
        EXPECT_FALSE(conversation.brokenReply);
        EXPECT_EQ(conversation.exitCode, c.exitCode);
        QList<FrameKind> kinds;
        for (const Frame& frame : conversation.replies) {
            kinds.append(frame.kind);
            if (frame.kind == FrameKind::text) {
                EXPECT_EQ(frame.text, textInProcess(frame.number)) << frame.number;
            }
        }
        EXPECT_EQ(kinds, c.replies);
    }
}

TEST(PdfTextFramesTest, ReplyFramesAreReadBackOrRefused)
{
    // The text mixes a ligature, a character that needs two UTF-16 units and a line break of two
    // characters, so a frame that alters or miscounts any of them fails the comparison below.
    const QString text = QString::fromUcs4(U"of\uFB01ce \U0001D400lpha\r\n");
    FrameReader reader(maxReplyFrame);
    const QByteArray stream = textFrame(3, text) + pageFailedFrame(4) + openedFrame(9);
    // Arriving a few bytes at a time changes nothing.
    for (qsizetype i = 0; i < stream.size(); i += 3)
        reader.append(stream.mid(i, 3));
    QList<Frame> frames;
    while (std::optional<QByteArray> payload = reader.next()) {
        const std::optional<Frame> frame = parseFrame(*payload);
        ASSERT_TRUE(frame);
        frames.append(*frame);
    }
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].kind, FrameKind::text);
    EXPECT_EQ(frames[0].number, 3);
    EXPECT_EQ(frames[0].text, text);
    EXPECT_EQ(frames[1].kind, FrameKind::pageFailed);
    EXPECT_EQ(frames[2].number, 9);
    EXPECT_FALSE(reader.hasPartialFrame());

    struct Case
    {
        const char* name;
        QByteArray payload;
    };
    // The header is dropped first, so the cut reaches parseFrame as a short payload instead of
    // leaving FrameReader waiting for more bytes.
    QByteArray shortText = textFrame(1, text).mid(headerSize);
    shortText.chop(2);
    // The sizes are given explicitly because the payloads contain zero bytes, which would
    // otherwise end the string early. A document frame is refused too, as parseFrame accepts
    // replies only.
    const Case refused[] = {
        {"unknown kind", QByteArray("\x09\0\0\0\0", 5)},
        {"a document frame", documentFrame("x").mid(headerSize)},
        {"too short", QByteArray("\x03\0", 2)},
        {"a text cut short", shortText},
        {"trailing bytes", openedFrame(1).mid(headerSize) + "!"},
        {"empty", {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseFrame(c.payload));
    }

    // Twenty characters exceed the limit of 16. The reader must report itself broken instead of
    // just returning nothing, which could also mean that more bytes are still to come.
    FrameReader small(16);
    small.append(textFrame(1, QString(20, 'a')));
    EXPECT_FALSE(small.next());
    EXPECT_TRUE(small.isBroken());
}

} // namespace
} // namespace veloran
