/*
 * Fits the height of a plain text edit to its text: the wrapped lines are counted, the count is
 * kept within the two limits, and the height is fixed to match. This runs again when the text, the
 * size, the font or the style changes. The lines are counted in temporary layouts, so the
 * document's own layout is neither used nor disturbed.
 */
#include "app/widgets/growing_plain_text_edit.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace veloran {

// A maximum below the minimum is raised to it, because std::clamp needs its bounds in order.
GrowingPlainTextEdit::GrowingPlainTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_minLines(minLines)
    , m_maxLines(std::max(minLines, maxLines))
{
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingPlainTextEdit::fitHeight);
    fitHeight();
}

qreal GrowingPlainTextEdit::lineHeight() const
{
    QTextLayout sample(QStringLiteral("X"), font());
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    return line.isValid() ? line.height() : fontMetrics().height();
}

int GrowingPlainTextEdit::wrappedLineCount() const
{
    const QTextDocument* doc = document();
    // The width the edit lays its text out in: the viewport less the document's margins and
    // the cursor.
    const qreal width = viewport()->width() - 2 * doc->documentMargin() - cursorWidth();
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(lineWrapMode() == NoWrap ? QTextOption::NoWrap : wordWrapMode());
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), font());
        layout.setTextOption(option);
        layout.beginLayout();
        int blockLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // In a very narrow edit the computed width can fall to zero or below.
            line.setLineWidth(std::max<qreal>(width, 1));
            ++blockLines;
        }
        layout.endLayout();
        // An empty paragraph still takes up one line.
        lines += std::max(blockLines, 1);
    }
    return std::max(lines, 1);
}

void GrowingPlainTextEdit::fitHeight()
{
    // With limits 2 and 6, one line of text gives 2 and nine lines give 6.
    const int lines = std::clamp(wrappedLineCount(), m_minLines, m_maxLines);
    const QMargins margins = contentsMargins();
    // One pixel more than the text: the edit scrolls when its lines reach the last pixel.
    const int height = int(std::ceil(lines * lineHeight() + 2 * document()->documentMargin())) + 1
        + margins.top() + margins.bottom();
    // Fixing the height causes a resize, which calls this again; the comparison ends that round.
    // The second test fixes the height even if it happens to match already.
    if (height != this->height() || minimumHeight() != maximumHeight())
        setFixedHeight(height);
}

void GrowingPlainTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text into another number of lines.
    fitHeight();
}

void GrowingPlainTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}

} // namespace veloran
