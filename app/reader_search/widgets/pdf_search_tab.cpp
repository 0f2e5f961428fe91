/*
 * Shows either a placeholder or the search screen of the current searcher, following a notifier.
 * The constructor runs the same refresh as later change signals do, so a searcher that is already
 * there appears at once. A screen belongs to one searcher: it is replaced, never pointed at
 * another.
 */
#include "app/reader_search/widgets/pdf_search_tab.h"

#include "app/reader/document_text_searcher.h"
#include "app/reader_search/widgets/loaded_pdf_search_tab.h"
#include "app/shortcuts/focus_request.h"
#include "app/widgets/centred_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace veloran {

PdfSearchTab::PdfSearchTab(const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable,
    FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , m_listenable(&textSearcherListenable)
    , m_focusRequest(focusRequest)
    , m_placeholder(
          centredLabel(QStringLiteral("pdfSearchPlaceholder"), TypeScale::bodyMedium, this))
{
    m_placeholder->setText(QStringLiteral("Search becomes available once the PDF loads."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder, 1, Qt::AlignVCenter);
    connect(&textSearcherListenable, &ValueNotifierBase::changed, this, &PdfSearchTab::refresh);
    // Needs the layout installed above, because refresh adds the search screen to it.
    refresh();
}

PdfSearchTab::~PdfSearchTab() = default;

void PdfSearchTab::refresh()
{
    const PdfTextSearcherRef searcher = m_listenable ? m_listenable->value() : nullptr;
    // A notification with the same searcher keeps the screen and its state.
    if (m_loaded && m_loaded->searcher() == searcher)
        return;
    if (m_loaded) {
        layout()->removeWidget(m_loaded);
        delete m_loaded;
        m_loaded = nullptr;
    }
    m_placeholder->setVisible(!searcher);
    if (searcher) {
        m_loaded = new LoadedPdfSearchTab(searcher, m_focusRequest, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_loaded, 1);
    }
}

} // namespace veloran
