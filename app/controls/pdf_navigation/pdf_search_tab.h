/*
 * Declares a widget that shows a text depending on whether a searcher exists.
 */
#pragma once

#include "app/app_export.h"
#include "app/controllers/shared_pdf_viewer_controller_holder.h"
#include "app/util/value_notifier.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace veloran {

class FocusRequest;

// The Search tab of a document's navigation popover.
class VELORAN_APP_EXPORT PdfSearchTab : public QWidget
{
    Q_OBJECT

public:
    PdfSearchTab(const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable,
        FocusRequest* focusRequest, QWidget* parent = nullptr);

private:
    void refresh();

    // Held by reference, so the notifier must outlive this tab; the focus request may go earlier,
    // as its QPointer then becomes null.
    const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable_;
    QPointer<FocusRequest> focusRequest_;
    QLabel* label_;
};

} // namespace veloran
