#pragma once

#include "app/app_export.h"
#include "app/documents/pdf_document_config.h"

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace veloran {

// "12.3" for bytes in megabytes of 1,048,576 bytes, one decimal.
VELORAN_APP_EXPORT QString formatPdfMegabytes(qint64 bytes);
// "3.0 MB loaded" without a total (or one below 1), else "3.0 / 12.5 MB".
VELORAN_APP_EXPORT QString pdfLoadingSizeLine(qint64 bytesLoaded, std::optional<qint64> totalBytes);

// Shown while the viewer loads the file: a spinning indicator, the document's loading title
// and how much is loaded, centred with a padding of 24.
class VELORAN_APP_EXPORT PdfLoadingBanner : public QWidget
{
    Q_OBJECT
public:
    explicit PdfLoadingBanner(const PdfDocumentConfig& documentConfig, QWidget* parent = nullptr);

    void setProgress(qint64 bytesLoaded, std::optional<qint64> totalBytes);
    QString sizeLine() const;

private:
    QLabel* m_sizeLine;
};

// Shown when the document cannot be shown: the PDF symbol, the document's unavailable title
// and message and the file's path, centred with a padding of 24.
class VELORAN_APP_EXPORT PdfErrorBanner : public QWidget
{
    Q_OBJECT
public:
    PdfErrorBanner(const QString& filePath, const PdfDocumentConfig& documentConfig,
        QWidget* parent = nullptr);
};

} // namespace veloran
