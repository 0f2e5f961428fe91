/*
 * Shows wrapped text in formatted runs, which come either from spans handed in or from marking the
 * query's matches in the text. No layout is kept: the size hint, the height for a width and
 * painting each call layOut() again, which builds on spans() and baseFont(). They therefore agree
 * as long as a setter that changes any input calls both updateGeometry() and update().
 */
#include "app/widgets/highlighted_text.h"

#include "app/theme/application_constants.h"
#include "app/widgets/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <memory>

namespace veloran {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

} // namespace

// The text laid out for one width: the lines to draw and where the ellipsis goes.
struct HighlightedText::Laid
{
    std::shared_ptr<QTextLayout> layout;
    int lineCount = 0;
    // Set when the text was cut: the last line is laid out again narrower.
    std::shared_ptr<QTextLayout> lastLine;
    qreal height = 0;
    // The widest line before any cut, so lines dropped by the line limit still count towards it.
    qreal naturalWidth = 0;
};

HighlightedText::HighlightedText(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

HighlightedText::HighlightedText(
    const QString& text, const QString& query, const TextStyle& style, QWidget* parent)
    : HighlightedText(parent)
{
    m_text = text;
    m_query = query;
    m_style = style;
}

void HighlightedText::setText(const QString& text)
{
    // With own spans set, even an equal text must go on, because setting the text is what drops
    // the spans.
    if (text == m_text && !m_ownSpans)
        return;
    m_text = text;
    m_ownSpans.reset();
    updateGeometry();
    update();
}

void HighlightedText::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // The marked runs are bold: the text's width and its wrapping change with the query.
    updateGeometry();
    update();
}

void HighlightedText::setBaseStyle(const TextStyle& style)
{
    m_style = style;
    updateGeometry();
    update();
}

void HighlightedText::setSpans(const QList<TextSpan>& spans)
{
    m_ownSpans = spans;
    updateGeometry();
    update();
}

void HighlightedText::setMaxLines(std::optional<int> maxLines)
{
    // An unset, zero or negative limit shows every line, since layOut() cuts only for a limit
    // above zero.
    m_maxLines = maxLines;
    updateGeometry();
    update();
}

QString HighlightedText::text() const
{
    if (!m_ownSpans)
        return m_text;
    QString all;
    for (const TextSpan& span : *m_ownSpans)
        all += span.text;
    return all;
}

QList<TextSpan> HighlightedText::spans() const
{
    if (m_ownSpans)
        return *m_ownSpans;
    // Read at each call instead of being stored, so a layout made after a theme change uses the
    // new highlight style.
    const AppColorScheme& scheme = appThemeOf(this).colorScheme;
    return buildHighlightedSpans(
        m_style, ApplicationConstants::searchHighlightStyle(scheme), m_query, m_text);
}

QFont HighlightedText::baseFont() const
{
    QFont base = font();
    // Pixel sizes are whole numbers in QFont, so a size of 13.5 becomes 14.
    if (m_style.fontSize)
        base.setPixelSize(qRound(*m_style.fontSize));
    if (m_style.fontWeight)
        base.setWeight(QFont::Weight(*m_style.fontWeight));
    return base;
}

HighlightedText::Laid HighlightedText::layOut(int width) const
{
    const QList<TextSpan> all = spans();
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TextSpan& span : all) {
        // The range starts where the text gathered so far ends: after an unstyled "ab", a styled
        // "cd" gets start 2 and length 2. A span without a style adds no range and is drawn in the
        // base font and pen colour.
        if (span.style)
            formats.append({int(text.size()), int(span.text.size()), span.style->toCharFormat()});
        text += span.text;
    }

    // Lays out `content`, the part of the text that begins at `offset`. Formats are clipped to
    // that part and moved to its start: with offset 10, a range over 8 to 14 becomes start 0,
    // length 4, and one that ends at or before 10 is dropped.
    const auto makeLayout = [&](const QString& content, int offset) {
        auto layout = std::make_shared<QTextLayout>(content, baseFont());
        QList<QTextLayout::FormatRange> shifted;
        for (QTextLayout::FormatRange range : formats) {
            const int start = qMax(range.start, offset);
            const int end = qMin(range.start + range.length, offset + int(content.size()));
            if (end <= start)
                continue;
            range.start = start - offset;
            range.length = end - start;
            shifted.append(range);
        }
        layout->setFormats(shifted);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        return layout;
    };

    Laid laid;
    laid.layout = makeLayout(text, 0);
    // A width of zero or less is treated as one pixel, so the lines still get a usable width.
    const qreal lineWidth = qMax(1, width);
    laid.layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = laid.layout->createLine(); line.isValid();
         line = laid.layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        laid.naturalWidth = qMax(laid.naturalWidth, line.naturalTextWidth());
        ++laid.lineCount;
    }
    laid.layout->endLayout();
    laid.height = y;

    if (m_maxLines && *m_maxLines > 0 && laid.lineCount > *m_maxLines) {
        // With a limit of 2 and 5 laid lines, this is the line at index 1, the last one kept.
        const QTextLine last = laid.layout->lineAt(*m_maxLines - 1);
        const int offset = last.textStart();
        const qreal ellipsisWidth = QFontMetricsF(baseFont()).horizontalAdvance(ellipsis);
        // The whole rest of the text is laid out again, not just the line's own words, so that the
        // narrower line can be filled up to the ellipsis.
        laid.lastLine = makeLayout(text.mid(offset), offset);
        QTextOption option;
        // Replaces the word wrapping set by makeLayout(): the cut may fall inside a word, where a
        // word boundary could leave a gap before the ellipsis.
        option.setWrapMode(QTextOption::WrapAnywhere);
        laid.lastLine->setTextOption(option);
        laid.lastLine->beginLayout();
        // Only one line is created, so the text after it is never laid out or drawn.
        QTextLine cut = laid.lastLine->createLine();
        if (cut.isValid()) {
            cut.setLineWidth(qMax<qreal>(1, lineWidth - ellipsisWidth));
            cut.setPosition(QPointF(0, last.y()));
        }
        laid.lastLine->endLayout();
        laid.lineCount = *m_maxLines;
        // The height ends at the bottom of the last kept line, so heightForWidth() leaves no room
        // for the dropped ones.
        laid.height = last.y() + last.height();
    }
    return laid;
}

QSize HighlightedText::sizeHint() const
{
    // A width so large that ordinary text stays on one line, which makes the hint the unwrapped
    // width. Rounding up and the extra pixel keep fractions from making the text wrap at its own
    // hint.
    const Laid laid = layOut(QWIDGETSIZE_MAX / 4);
    return QSize(qCeil(laid.naturalWidth) + 1, qCeil(laid.height));
}

QSize HighlightedText::minimumSizeHint() const
{
    // A minimum width of zero lets a layout narrow the widget freely; the text then wraps and
    // heightForWidth() grows.
    return QSize(0, QFontMetrics(baseFont()).height());
}

int HighlightedText::heightForWidth(int width) const
{
    return qCeil(layOut(width).height);
}

void HighlightedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pen colours the runs whose format sets no foreground of its own.
    const QColor base = m_style.color.value_or(palette().color(QPalette::WindowText));
    painter.setPen(base);
    const Laid laid = layOut(width());
    const int full = laid.lastLine ? laid.lineCount - 1 : laid.lineCount;
    for (int i = 0; i < full; ++i)
        laid.layout->lineAt(i).draw(&painter, QPointF(0, 0));
    if (laid.lastLine && laid.lastLine->lineCount() > 0) {
        const QTextLine cut = laid.lastLine->lineAt(0);
        cut.draw(&painter, QPointF(0, 0));
        painter.setFont(baseFont());
        const QFontMetricsF metrics(baseFont());
        // drawText() takes the baseline, hence the ascent added to the line's top. The ellipsis is
        // in the base font, the same one layOut() used to reserve its width.
        painter.drawText(QPointF(cut.naturalTextWidth(), cut.y() + metrics.ascent()), ellipsis);
    }
}

void HighlightedText::changeEvent(QEvent* event)
{
    // Only a font change alters the measured size; a palette change needs no more than a repaint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace veloran
