/*
 * Shows one centred line that tells whether a text searcher is available, updated whenever the
 * notifier changes. It has no input field, so it answers each focus request by consuming it.
 */
#include "app/controls/pdf_navigation/pdf_search_tab.h"

#include "app/controls/centred_label.h"
#include "app/shortcuts/focus_request.h"

#include <QLabel>
#include <QVBoxLayout>

namespace veloran {

PdfSearchTab::PdfSearchTab(const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable,
    FocusRequest* focusRequest, QWidget* parent)
    : QWidget(parent)
    , textSearcherListenable_(textSearcherListenable)
    , focusRequest_(focusRequest)
    , label_(centredLabel(QStringLiteral("pdfSearchTabText"), TypeScale::bodyMedium, this))
{
    setObjectName(QStringLiteral("pdfSearchTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(label_);
    column->addStretch(1);
    connect(&textSearcherListenable_, &ValueNotifierBase::changed, this, &PdfSearchTab::refresh);
    if (focusRequest_) {
        // Nothing to focus yet: the request is taken so it does not linger.
        connect(focusRequest_, &FocusRequest::changed, this, [this] {
            if (focusRequest_)
                focusRequest_->consume();
        });
    }
    // The signal reports only later changes, so the present value is applied here; label_ and the
    // connection are already in place.
    refresh();
}

void PdfSearchTab::refresh()
{
    label_->setText(textSearcherListenable_.value()
            ? QStringLiteral("Search")
            : QStringLiteral("Search becomes available once the PDF loads."));
}

} // namespace veloran
