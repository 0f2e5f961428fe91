/*
 * Builds the two centred panels that take the place of a document's pages, one while it loads and
 * one when it cannot be shown, and formats the loaded amount. Both constructors fill a column
 * obtained from the same helper with labels and a symbol or spinner. The loading banner keeps a
 * pointer to its size line alone, which setProgress rewrites through the two formatting functions;
 * the error banner's texts are set once, at construction.
 */
#include "app/reader/widgets/pdf_viewer_banners.h"

#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/centred_label.h"
#include "app/widgets/circular_progress_indicator.h"
#include "app/widgets/icon_glyph_painter.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr IconGlyph pdfFileGlyph {0xE415};

// A column centred in `banner` with a padding of 24.
QVBoxLayout* centredColumn(QWidget* banner)
{
    // The grid becomes the banner's own layout, so the banner must not have one yet. Its single
    // cell covers the padded area, and AlignCenter leaves the column at its preferred size in the
    // middle instead of stretching it.
    auto* grid = new QGridLayout(banner);
    grid->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(banner);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    grid->addWidget(column, 0, 0, Qt::AlignCenter);
    return layout;
}

// The PDF file symbol, 48 pixels, in the text colour.
class PdfSymbol : public QWidget
{
public:
    explicit PdfSymbol(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Colour and layout direction are read on each paint, so a repaint is enough to pick up a
        // change.
        paintIconGlyph(painter, QRectF(rect()), pdfFileGlyph, IconFill::outlined,
            appThemeOf(this).colorScheme.onSurface, layoutDirection());
    }
};

} // namespace

QString formatPdfMegabytes(qint64 bytes)
{
    // A negative count reads "0.0". Dividing as double keeps the fraction: 1,572,864 bytes give
    // "1.5".
    return QString::number(double(std::max<qint64>(bytes, 0)) / 1'048'576.0, 'f', 1);
}

QString pdfLoadingSizeLine(qint64 bytesLoaded, std::optional<qint64> totalBytes)
{
    // A total of zero or less counts as unknown. The loaded amount is not capped at the total:
    // 3,145,728 of 13,107,200 bytes give "3.0 / 12.5 MB".
    if (!totalBytes || *totalBytes < 1)
        return formatPdfMegabytes(bytesLoaded) + QStringLiteral(" MB loaded");
    return formatPdfMegabytes(bytesLoaded) + QStringLiteral(" / ") + formatPdfMegabytes(*totalBytes)
        + QStringLiteral(" MB");
}

PdfLoadingBanner::PdfLoadingBanner(const PdfDocumentConfig& documentConfig, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfLoadingBanner"));
    QVBoxLayout* column = centredColumn(this);
    // Adding a widget to the column's layout moves it from the banner to the column widget, which
    // then owns it.
    column->addWidget(new CircularProgressIndicator(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, this);
    title->setText(documentConfig.loadingTitle);
    column->addWidget(title);
    column->addSpacing(8);
    m_sizeLine = centredLabel(QStringLiteral("sizeLine"), TypeScale::bodyMedium, this);
    column->addWidget(m_sizeLine);
    // Needs m_sizeLine from above; the line reads "0.0 MB loaded" until the first report.
    setProgress(0, std::nullopt);
}

void PdfLoadingBanner::setProgress(qint64 bytesLoaded, std::optional<qint64> totalBytes)
{
    m_sizeLine->setText(pdfLoadingSizeLine(bytesLoaded, totalBytes));
}

QString PdfLoadingBanner::sizeLine() const
{
    return m_sizeLine->text();
}

PdfErrorBanner::PdfErrorBanner(
    const QString& filePath, const PdfDocumentConfig& documentConfig, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfErrorBanner"));
    QVBoxLayout* column = centredColumn(this);
    column->addWidget(new PdfSymbol(this), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, this);
    title->setText(documentConfig.unavailableTitle);
    column->addWidget(title);
    column->addSpacing(8);
    auto* message = centredLabel(QStringLiteral("message"), TypeScale::bodyMedium, this);
    message->setText(documentConfig.unavailableMessage);
    column->addWidget(message);
    column->addSpacing(8);
    auto* path = centredLabel(QStringLiteral("path"), TypeScale::bodySmall, this);
    path->setText(filePath);
    // Lets the reader select the path with the mouse to copy it.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path);
}

} // namespace veloran
