/*
 * Draws a small pill with the number of search results over a tab button and keeps the button's
 * accessible name in step. It listens at two levels: to the notifier for a new searcher, and to
 * the current searcher for new results. Both lead to refresh(), which recounts, then shows or
 * hides, places and repaints the pill.
 */
#include "app/controls/pdf_navigation/pdf_search_tab_badge.h"

#include "app/controllers/pdf_text_searcher_handle.h"
#include "app/theme/app_theme.h"
#include "app/theme/typography.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace veloran {

// No value means no search is set, while 0 means a search without matches. The badge is hidden for
// both, but the accessible name tells them apart.
std::optional<int> pdfSearchResultCount(const PdfTextSearcherHandle* searcher)
{
    // Only a searcher with a query has results to count.
    if (!searcher || !searcher->pattern())
        return std::nullopt;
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
    , textSearcherListenable_(textSearcherListenable)
    , tab_(tab)
{
    setObjectName(QStringLiteral("pdfSearchTabBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child is not moved when its parent is resized, so the button's resize events are watched
    // to place the badge again.
    tab->installEventFilter(this);
    connect(&textSearcherListenable_, &ValueNotifierBase::changed, this,
        &PdfSearchTabBadge::followSearcher);
    followSearcher();
}

void PdfSearchTabBadge::followSearcher()
{
    // Drops the link to the previous searcher, so only the current one causes a refresh.
    disconnect(searchChanged_);
    if (PdfTextSearcherHandle* searcher = textSearcherListenable_.value().get()) {
        searchChanged_ = connect(
            searcher, &PdfTextSearcherHandle::changed, this, &PdfSearchTabBadge::refresh);
    }
    refresh();
}

QString PdfSearchTabBadge::text() const
{
    return count_ && *count_ > 0 ? QString::number(*count_) : QString();
}

void PdfSearchTabBadge::refresh()
{
    count_ = pdfSearchResultCount(textSearcherListenable_.value().get());
    if (tab_)
        tab_->setAccessibleName(pdfSearchTabAccessibleName(count_));
    setVisible(count_ && *count_ > 0);
    place();
    update();
}

void PdfSearchTabBadge::place()
{
    if (!tab_)
        return;
    setFont(typeScaleFont(TypeScale::labelSmall, font()));
    // The minimum width keeps a short number in a circle rather than a narrow pill; the 8 leaves
    // room at the sides of longer ones.
    const int width = std::max(badgeHeight, fontMetrics().horizontalAdvance(text()) + 8);
    // Over the icon's top-right corner: the icon is 24 wide and centred at the top.
    const int iconRight = tab_->width() / 2 + 12;
    // For a button 80 wide the icon ends at 52, so the badge starts at 44 and overlaps it by 8.
    setGeometry(iconRight - 8, 2, width, badgeHeight);
    raise();
}

bool PdfSearchTabBadge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tab_ && event->type() == QEvent::Resize)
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
