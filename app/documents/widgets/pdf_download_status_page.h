#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace veloran {

class PdfDownloadService;
struct PdfDownloadSnapshot;

// "2.5 MB" below ten megabytes (decimal), "12 MB" from ten on; halves round up.
VELORAN_APP_EXPORT QString formatDownloadSize(qint64 bytes);

// Fills a document panel while the document has no cached copy: the progress of the first
// download, or the failure with "Retry". It never starts a download by itself.
class VELORAN_APP_EXPORT PdfDownloadStatusPage : public QWidget
{
    Q_OBJECT
public:
    // Without a service the page shows the preparing view and nothing else.
    PdfDownloadStatusPage(const PdfDocumentConfig& documentConfig, PdfDownloadService* service,
        QWidget* parent = nullptr);

private:
    void refresh();
    void showPreparing(const PdfDownloadSnapshot* snapshot);
    void showFailure(const PdfDownloadSnapshot& snapshot);
    void paintFailureSymbol();
    void retry();

    PdfDocumentConfig m_config;
    QPointer<PdfDownloadService> m_service;
    QWidget* m_preparing = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_preparingTitle = nullptr;
    QWidget* m_sizeGap = nullptr;
    QLabel* m_sizeLine = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureIcon = nullptr;
    QLabel* m_failureText = nullptr;
};

} // namespace veloran
