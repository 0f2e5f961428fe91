#pragma once

#include "app/app_export.h"
#include "app/common/value_notifier.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace veloran {

class FocusRequest;
class LoadedPdfSearchTab;

// The Search tab of the PDF navigation popover: while the document's holder has no searcher
// a note that search comes with the loaded PDF, else the search of that searcher. A new
// searcher (the document opened again) gets a fresh search screen.
class VELORAN_APP_EXPORT PdfSearchTab : public QWidget
{
    Q_OBJECT

public:
    PdfSearchTab(const ValueNotifier<PdfTextSearcherRef>& textSearcherListenable,
        FocusRequest* focusRequest, QWidget* parent = nullptr);
    ~PdfSearchTab() override;

    // The search screen, while there is a searcher.
    LoadedPdfSearchTab* loadedTab() const { return m_loaded; }

private:
    void refresh();

    QPointer<const ValueNotifier<PdfTextSearcherRef>> m_listenable;
    QPointer<FocusRequest> m_focusRequest;
    QLabel* m_placeholder;
    LoadedPdfSearchTab* m_loaded = nullptr;
};

} // namespace veloran
