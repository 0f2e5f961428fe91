// What a page-text helper writes back to the application, as the application's side of the
// protocol cuts and reads it: the stream arrives in pieces of any size, frames are taken as
// they complete, and every frame is read (document frames as a helper would).

#include "fuzz/fuzz_target.h"
#include "pdfview/pdf_text_frames.h"

using namespace veloran;
using namespace veloran::pdftext;

VELORAN_FUZZ_TARGET(page_text_replies)
{
    if (size == 0)
        return;
    // The first byte sets the size of the pieces the stream arrives in.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);

    FrameReader reader(maxReplyFrame);
    for (qsizetype at = 0; at < stream.size() && !reader.isBroken(); at += piece) {
        reader.append(stream.mid(at, piece));
        while (const std::optional<QByteArray> payload = reader.next()) {
            if (const std::optional<Frame> frame = parseFrame(*payload)) {
                // A frame written again reads back as the same frame.
                QByteArray again;
                if (frame->kind == FrameKind::text)
                    again = textFrame(frame->number, frame->text);
                else if (frame->kind == FrameKind::sharedDocument)
                    again = sharedDocumentFrame(frame->number, frame->size);
                else
                    again = detail::numbered(frame->kind, frame->number);
                FrameReader echo(maxReplyFrame);
                echo.append(again);
                const std::optional<QByteArray> echoed = echo.next();
                VELORAN_FUZZ_CHECK(echoed.has_value() && !echo.hasPartialFrame());
                const std::optional<Frame> reread = parseFrame(*echoed);
                VELORAN_FUZZ_CHECK(reread && reread->kind == frame->kind
                    && reread->number == frame->number && reread->size == frame->size
                    && reread->text == frame->text);
            } else if (const std::optional<QByteArray> document = takeDocument(*payload)) {
                VELORAN_FUZZ_CHECK(document->size() == payload->size() - 5);
            }
        }
    }
}
