#include "app/controls/pdf_navigation/pdf_search_tab.h"

#include "app/controllers/pdf_text_searcher_handle.h"
#include "app/controls/centred_label.h"
#include "app/controls/pdf_navigation/loaded_pdf_search_tab.h"
#include "app/shortcuts/focus_request.h"

#include <QLabel>
#include <QVBoxLayout>

namespace veloran {

PdfSearchTab::PdfSearchTab(const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable,
    FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , listenable_(&textSearcherListenable)
    , focusRequest_(focusRequest)
    , placeholder_(
          centredLabel(QStringLiteral("pdfSearchPlaceholder"), TypeScale::bodyMedium, this))
{
    placeholder_->setText(QStringLiteral("Search becomes available once the PDF loads."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(placeholder_, 1, Qt::AlignVCenter);
    connect(&textSearcherListenable, &ValueNotifierBase::changed, this, &PdfSearchTab::refresh);
    refresh();
}

PdfSearchTab::~PdfSearchTab() = default;

void PdfSearchTab::refresh()
{
    const PdfTextSearcherRef searcher = listenable_ ? listenable_->value() : nullptr;
    if (loaded_ && loaded_->searcher() == searcher)
        return;
    if (loaded_) {
        layout()->removeWidget(loaded_);
        delete loaded_;
        loaded_ = nullptr;
    }
    placeholder_->setVisible(!searcher);
    if (searcher) {
        loaded_ = new LoadedPdfSearchTab(searcher, focusRequest_, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(loaded_, 1);
    }
}

} // namespace veloran
