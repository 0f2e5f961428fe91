#pragma once

#include "app/app_export.h"
#include "app/models/pdf_document_config.h"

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
    void retry();

    PdfDocumentConfig config_;
    QPointer<PdfDownloadService> service_;
    QWidget* preparing_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* preparingTitle_ = nullptr;
    QWidget* sizeGap_ = nullptr;
    QLabel* sizeLine_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureIcon_ = nullptr;
    QLabel* failureText_ = nullptr;
};

} // namespace veloran
