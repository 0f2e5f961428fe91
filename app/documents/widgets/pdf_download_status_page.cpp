/*
 * Builds the two views that stand in for a document, one for preparing and one for failure, and
 * switches between them. The constructor creates both in the same grid cell, connects the
 * service's changed signal and calls refresh once, so the page matches the service from the start.
 * After that each signal runs refresh, which reads the service's snapshot and passes it to
 * showPreparing or showFailure; each of these hides the other view before it shows its own. Retry
 * only asks the service to refresh, and the view follows when the service signals a change.
 */
#include "app/documents/widgets/pdf_download_status_page.h"

#include "app/documents/pdf_download_service.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/centred_label.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/transparent_scroll_content.h"
#include "engine/async.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr IconGlyph cloudOff {0xE2C1};
// QProgressBar counts in integers, so the fraction is scaled to thousandths to let the bar move in
// fine steps.
constexpr int progressRange = 1000;

// Requires snapshot.failure to be set, since it is dereferenced unchecked. refresh keeps this rule
// by choosing the failure view only when there is a failure.
QString failureText(const PdfDownloadSnapshot& snapshot)
{
    const PdfDownloadFailure failure = *snapshot.failure;
    // Free space is not the question when a folder refuses every write.
    if (failure == PdfDownloadFailure::storage && snapshot.unwritableFolder) {
        return QStringLiteral("The document could not be saved on this device: the folder %1 "
                              "cannot be written. Check its permissions, then retry.")
            .arg(*snapshot.unwritableFolder);
    }
    switch (failure) {
    case PdfDownloadFailure::noConnection:
        return QStringLiteral("Veloran could not connect to the download server. Check your "
                              "internet connection, then retry.");
    case PdfDownloadFailure::certificate:
        return QStringLiteral(
            "The secure connection to the download server could not be verified. "
            "Check that the date and time of this device are correct. On a public "
            "Wi-Fi network, you may need to sign in to the network first.");
    case PdfDownloadFailure::server:
        return QStringLiteral(
            "The download server did not respond as expected. Please retry later.");
    case PdfDownloadFailure::invalidFile:
        return QStringLiteral(
            "The downloaded file was damaged and has been discarded. Please retry.");
    case PdfDownloadFailure::storage:
        return QStringLiteral("The document could not be saved on this device. Check that there is "
                              "enough free space, then retry.");
    // Leaves the switch for the general text below, which also serves a value that matches no
    // case, so a string is returned on every path.
    case PdfDownloadFailure::unknown:
        break;
    }
    return QStringLiteral("The download failed. Please retry.");
}

// One view: its children in a column as tall as its content, as wide as the page allows up
// to 420, so that its texts wrap only on a narrow page.
QWidget* statusColumn(const QString& objectName, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(objectName);
    column->setMaximumWidth(420);
    auto* layout = new QVBoxLayout(column);
    // No margins and no default spacing: the gaps are the ones the constructor adds between the
    // items.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return column;
}

} // namespace

QString formatDownloadSize(qint64 bytes)
{
    // A negative count is shown as "0.0 MB".
    bytes = std::max<qint64>(bytes, 0);
    // Integer arithmetic, so that halves round up exactly as written.
    if (bytes < 10'000'000) {
        // Adding half a tenth before the division does the rounding: 2,450,000 gives 2,500,000 /
        // 100,000 = 25, shown as "2.5 MB", while 2,449,999 gives 24, shown as "2.4 MB".
        const qint64 tenths = (bytes + 50'000) / 100'000;
        return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
    }
    // The same with whole megabytes: 12,500,000 becomes "13 MB" and 12,499,999 becomes "12 MB".
    return QStringLiteral("%1 MB").arg((bytes + 500'000) / 1'000'000);
}

// The configuration is copied, but the service is not owned: it is held in a QPointer, which turns
// null when the service is destroyed. That is why refresh and retry test it again on each call.
PdfDownloadStatusPage::PdfDownloadStatusPage(
    const PdfDocumentConfig& documentConfig, PdfDownloadService* service, QWidget* parent)
    : QWidget(parent)
    , m_config(documentConfig)
    , m_service(service)
{
    setObjectName(QStringLiteral("pdfDownloadStatusPage"));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the size of the viewport, which gives the grid room to centre the
    // views. When the viewport is smaller than the content's minimum size, the area scrolls
    // instead.
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* centring = new QGridLayout(content);
    centring->setContentsMargins(24, 24, 24, 24);
    setTransparentScrollContent(scroll, content);
    // The viewport does not fill its own background either, so what lies behind it stays visible
    // around the views.
    scroll->viewport()->setAutoFillBackground(false);

    // Preparing: bar, title, size line while downloading, explanation.
    m_preparing = statusColumn(QStringLiteral("preparingView"), content);
    // The cast relies on statusColumn having installed a QVBoxLayout; another layout type there
    // would break it here and for the failure view.
    auto* preparingLayout = static_cast<QVBoxLayout*>(m_preparing->layout());
    m_progress = new QProgressBar(m_preparing);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setFixedWidth(320);
    m_progress->setTextVisible(false);
    preparingLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    preparingLayout->addSpacing(16);
    m_preparingTitle = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, m_preparing);
    preparingLayout->addWidget(m_preparingTitle);
    // The gap above the size line is a widget rather than layout spacing because showPreparing has
    // to hide it together with the line. A layout gives hidden widgets no room, whereas fixed
    // spacing would stay.
    m_sizeGap = new QWidget(m_preparing);
    m_sizeGap->setFixedHeight(4);
    preparingLayout->addWidget(m_sizeGap);
    m_sizeLine = centredLabel(QStringLiteral("sizeLine"), TypeScale::bodySmall, m_preparing);
    preparingLayout->addWidget(m_sizeLine);
    preparingLayout->addSpacing(8);
    auto* explanation
        = centredLabel(QStringLiteral("explanation"), TypeScale::bodyMedium, m_preparing);
    // Depends only on the configuration, so it is set once here and not in showPreparing.
    explanation->setText(m_config.displayName
        + QStringLiteral(" will become available after the first download completes."));
    preparingLayout->addWidget(explanation);

    // Failure: symbol, title, the kind's text, Retry.
    m_failure = statusColumn(QStringLiteral("failureView"), content);
    auto* failureLayout = static_cast<QVBoxLayout*>(m_failure->layout());
    m_failureIcon = new QLabel(m_failure);
    m_failureIcon->setObjectName(QStringLiteral("failureIcon"));
    // The same 48 x 48 that paintFailureSymbol draws, so the symbol fills the label exactly.
    m_failureIcon->setFixedSize(48, 48);
    failureLayout->addWidget(m_failureIcon, 0, Qt::AlignHCenter);
    failureLayout->addSpacing(16);
    auto* failureTitle = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, m_failure);
    failureTitle->setText(m_config.displayName + QStringLiteral(" could not be downloaded"));
    failureLayout->addWidget(failureTitle);
    failureLayout->addSpacing(8);
    m_failureText = centredLabel(QStringLiteral("explanation"), TypeScale::bodyMedium, m_failure);
    failureLayout->addWidget(m_failureText);
    failureLayout->addSpacing(16);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), m_failure);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setProperty("buttonStyle", "filled");
    failureLayout->addWidget(retryButton, 0, Qt::AlignHCenter);
    connect(retryButton, &QPushButton::clicked, this, &PdfDownloadStatusPage::retry);

    // Only the vertical alignment: a widget narrower than its cell through its maximum width
    // is centred across it, where a horizontal alignment would keep it at its hint's width.
    centring->addWidget(m_preparing, 0, 0, Qt::AlignVCenter);
    // Shares the cell with the preparing view, so either one appears centred in the same place.
    // This works because only one of them is visible at a time.
    centring->addWidget(m_failure, 0, 0, Qt::AlignVCenter);

    if (m_service)
        connect(m_service, &PdfDownloadService::changed, this, &PdfDownloadStatusPage::refresh);
    // Has to come after both views are built, as it sets their texts and shows or hides them.
    refresh();
    // The failure's symbol is painted in the theme's error colour: again when the theme changes.
    followTheme(m_failureIcon, [this](const AppTheme&) { paintFailureSymbol(); });
}

// Draws the symbol at the screen's resolution: with a ratio of 1.5 the pixmap has 72 x 72 device
// pixels, but the painter still works in 48 x 48 logical ones because the ratio is set on the
// pixmap first.
void PdfDownloadStatusPage::paintFailureSymbol()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol(QSize(48, 48) * ratio);
    symbol.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    symbol.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the label.
        QPainter painter(&symbol);
        paintIconGlyph(painter, QRectF(0, 0, 48, 48), cloudOff, IconFill::outlined,
            appThemeOf(this).colorScheme.error, layoutDirection());
    }
    m_failureIcon->setPixmap(symbol);
}

// A failure is shown only while nothing is running. During a retry the snapshot may still carry
// the old failure, and the preparing view is shown all the same. A snapshot without a failure also
// leads there, even when no work is under way.
void PdfDownloadStatusPage::refresh()
{
    if (!m_service) {
        showPreparing(nullptr);
        return;
    }
    const PdfDownloadSnapshot& snapshot = m_service->snapshot();
    if (snapshot.failure && !snapshot.isDownloading && !snapshot.isCheckingForUpdates)
        showFailure(snapshot);
    else
        showPreparing(&snapshot);
}

// The snapshot is null when there is no service; the page then shows "Preparing" with an
// indeterminate bar and no size line.
void PdfDownloadStatusPage::showPreparing(const PdfDownloadSnapshot* snapshot)
{
    m_failure->hide();
    const std::optional<double> fraction = snapshot ? snapshot->downloadProgress() : std::nullopt;
    if (fraction) {
        m_progress->setRange(0, progressRange);
        // For example 0.4567 becomes 457 of 1000.
        m_progress->setValue(qRound(*fraction * progressRange));
    } else {
        m_progress->setRange(0, 0); // indeterminate
    }
    // A check for updates without a download still reads "Preparing". The character appended to
    // the title is an ellipsis.
    const bool downloading = snapshot && snapshot->isDownloading;
    m_preparingTitle->setText(
        (downloading ? QStringLiteral("Downloading ") : QStringLiteral("Preparing "))
        + m_config.displayName + QChar(0x2026));
    // The line needs a known total: 2,450,000 of 12,500,000 bytes reads "2.5 MB of 13 MB". Without
    // one, the line and its gap are hidden and the text left in it is not seen.
    const bool showSize = downloading && snapshot->totalBytes.has_value();
    if (showSize) {
        m_sizeLine->setText(formatDownloadSize(snapshot->downloadedBytes) + QStringLiteral(" of ")
            + formatDownloadSize(*snapshot->totalBytes));
    }
    m_sizeLine->setVisible(showSize);
    m_sizeGap->setVisible(showSize);
    m_preparing->show();
}

void PdfDownloadStatusPage::showFailure(const PdfDownloadSnapshot& snapshot)
{
    m_preparing->hide();
    // Painted again on each failure, so the symbol matches the pixel ratio of the screen the page
    // is on now.
    paintFailureSymbol();
    m_failureText->setText(failureText(snapshot));
    m_failure->show();
}

// The outcome is not looked at here; it reaches the page through the service's changed signal and
// refresh.
void PdfDownloadStatusPage::retry()
{
    // Joins a refresh that is already running, so quick repeated presses start only one.
    if (m_service)
        detach(m_service->refreshInBackground());
}

} // namespace veloran
