#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/reader/follow_pdf_link.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;

namespace veloran {

class PdfDocumentSession;
class PdfErrorBanner;
class PdfLoadingBanner;
class PdfViewerController;
class PdfViewerControllerHolding;
class PdfViewerVisibilityScope;
class PdfViewerWidget;

// The document's viewer as the PDF page shows it: the viewing component's viewer on the
// document's run-long controller, laid out for the document's remembered distribution and
// rendering only while its panel is visible; a loading banner while the file opens and an
// error banner when it cannot be shown. Its PdfDocumentSession opens the file and publishes
// the document, a text searcher and the outline in the holder; this widget shows the
// session's state and paints the matches of the searcher the holder publishes. Create it
// under its PdfViewerVisibilityScope (it reads the scope once, when made).
class VELORAN_APP_EXPORT EmbeddedPdfViewer : public QWidget
{
    Q_OBJECT
public:
    EmbeddedPdfViewer(QString filePath, const PdfDocumentConfig& documentConfig,
        PdfViewerControllerHolding* holder, PdfPageLogFunction log, QWidget* parent);
    ~EmbeddedPdfViewer() override;

    PdfViewerWidget* viewerWidget() const { return m_viewer; }
    PdfErrorBanner* errorBanner() const { return m_error; }
    PdfDocumentSession* session() const { return m_session; }
    // The layer shown: the viewer, the loading banner or the error banner.
    QWidget* currentLayer() const;

signals:
    // The user tapped a link of the document.
    void linkTapped(const veloran::PdfLink& link);

private:
    void applyParams();
    void showState();
    void followTextSearcher();

    QString m_filePath;
    PdfDocumentConfig m_config;
    PdfViewerControllerHolding* m_holder;
    PdfViewerController* m_controller;
    QPointer<PdfViewerVisibilityScope> m_visibility;
    QStackedWidget* m_layers;
    PdfViewerWidget* m_viewer;
    PdfLoadingBanner* m_loading = nullptr;
    PdfErrorBanner* m_error = nullptr;
    PdfDocumentSession* m_session;
};

} // namespace veloran
