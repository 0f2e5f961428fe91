/*
 * Keeps a match count painted over a tab button. Two signals drive it: the notifier's, when the
 * searcher is replaced, and the current searcher's own, when its search changes. Both end in
 * refresh, which recounts and from that count sets the accessible name, visibility, width and
 * text. The notifier is held by reference, so it must outlive the badge.
 */
#include "app/reader_search/widgets/pdf_search_tab_badge.h"

#include "app/reader/document_text_searcher.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

std::optional<int> pdfSearchResultCount(const DocumentTextSearcher* searcher)
{
    // Only a searcher with a query has results to count.
    if (!searcher || !searcher->pattern())
        return std::nullopt;
    // Zero differs from no value here: a query without matches reads "Search, 0 results" but shows
    // no badge.
    return int(searcher->matches().size());
}

QString pdfSearchTabAccessibleName(std::optional<int> resultCount)
{
    if (!resultCount)
        return QStringLiteral("Search");
    return QStringLiteral("Search, %1 results").arg(*resultCount);
}

PdfSearchTabBadge::PdfSearchTabBadge(
    const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable, QAbstractButton* tab)
    : QWidget(tab)
    , m_textSearcherListenable(textSearcherListenable)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("pdfSearchTabBadge"));
    // Clicks on the badge reach the tab beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    tab->installEventFilter(this);
    connect(&m_textSearcherListenable, &ValueNotifierBase::changed, this,
        &PdfSearchTabBadge::followSearcher);
    followSearcher();
}

void PdfSearchTabBadge::followSearcher()
{
    // Without this an earlier searcher that is still alive would go on triggering refreshes. On
    // the first call the handle is empty and nothing is disconnected.
    disconnect(m_searchChanged);
    if (DocumentTextSearcher* searcher = m_textSearcherListenable.value().get()) {
        m_searchChanged
            = connect(searcher, &DocumentTextSearcher::changed, this, &PdfSearchTabBadge::refresh);
    }
    refresh();
}

QString PdfSearchTabBadge::text() const
{
    return m_count && *m_count > 0 ? QString::number(*m_count) : QString();
}

void PdfSearchTabBadge::refresh()
{
    m_count = pdfSearchResultCount(m_textSearcherListenable.value().get());
    if (m_tab)
        m_tab->setAccessibleName(pdfSearchTabAccessibleName(m_count));
    setVisible(m_count && *m_count > 0);
    // Comes after the count is set, since the width is measured from its text.
    place();
    update();
}

void PdfSearchTabBadge::place()
{
    if (!m_tab)
        return;
    setFont(typeScaleFont(TypeScale::labelSmall, font()));
    // Never narrower than high: text 6 wide gives max(16, 14) = 16, a circle, and text 20 wide
    // gives a pill of 28.
    const int width = std::max(badgeHeight, fontMetrics().horizontalAdvance(text()) + 8);
    // Over the icon's top-right corner: the icon is 24 wide and centred at the top.
    const int iconRight = m_tab->width() / 2 + 12;
    // On a tab 80 wide the icon ends at 40 + 12 = 52, so the badge starts at 44 and grows to the
    // right.
    setGeometry(iconRight - 8, 2, width, badgeHeight);
    raise();
}

bool PdfSearchTabBadge::eventFilter(QObject* watched, QEvent* event)
{
    // The badge is a child and moves with the tab, so only a resize shifts the icon's centre. The
    // event is observed, not consumed.
    if (watched == m_tab && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void PdfSearchTabBadge::paintEvent(QPaintEvent*)
{
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), badgeHeight / 2.0, badgeHeight / 2.0);
    painter.fillPath(pill, colors.error);
    painter.setPen(colors.onError);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace veloran
