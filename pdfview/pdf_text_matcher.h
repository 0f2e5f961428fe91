#pragma once

#include "pdfview/pdf_text_match.h"
#include "pdfview/pdfview_export.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace veloran {

// Every match of `pattern` in one page's text (`pageIndex` from 0), with up to `contextLength`
// characters of context on each side, in text order. A lone surrogate of the text (a UTF-16
// unit without its other half, as broken font maps give) is matched as the code point
// pdfLoneSurrogateStandIn of it, so the rest of the page stays searchable and an expression
// can name it; offsets are those of the page text. Pure: any thread.
VELORAN_PDFVIEW_EXPORT QList<PdfTextMatch> findPdfTextMatches(
    const QString& text, int pageIndex, const QRegularExpression& pattern, int contextLength);

// The private-use code point U+10F800 + (unit − U+D800) that stands for a lone surrogate.
VELORAN_PDFVIEW_EXPORT char32_t pdfLoneSurrogateStandIn(char16_t unit);

} // namespace veloran
