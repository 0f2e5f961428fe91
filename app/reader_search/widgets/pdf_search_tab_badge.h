#pragma once

#include "app/app_export.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace veloran {

// What the Search tab's icon tells of the document's search: while a query is on, the number of
// its matches (none without a query).
VELORAN_APP_EXPORT std::optional<int> pdfSearchResultCount(const DocumentTextSearcher* searcher);
// "Search", or "Search, 12 results" while a query is on.
VELORAN_APP_EXPORT QString pdfSearchTabAccessibleName(std::optional<int> resultCount);

// The count badge over the Search tab's icon: shown while a query has at least one match. It
// also keeps the tab's accessible name current. Lives on the tab's button.
class VELORAN_APP_EXPORT PdfSearchTabBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int badgeHeight = 16;

    PdfSearchTabBadge(
        const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable, QAbstractButton* tab);

    std::optional<int> resultCount() const { return m_count; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followSearcher();
    void refresh();
    void place();

    const ValueNotifier<PdfTextSearcherRef>& m_textSearcherListenable;
    QPointer<QAbstractButton> m_tab;
    QMetaObject::Connection m_searchChanged;
    std::optional<int> m_count;
};

} // namespace veloran
