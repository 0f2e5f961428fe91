#pragma once

// The page-text helper's work: answers the frames read from `input` on `output` (file
// descriptors; pdfview/pdf_text_frames.h) until the input ends or breaks the protocol. Needs a
// QCoreApplication.

namespace veloran::pdftext {

enum ExitCode { done = 0, brokenInput = 2, orphaned = 3, outputClosed = 4 };

ExitCode servePageText(int input, int output);

} // namespace veloran::pdftext
