/*
 * Shows how the download of one PDF document stands, as one of two views: preparing, with a
 * progress bar and sizes, or failure, with a reason and a Retry button. Both views are built once
 * and share one grid cell. Each change signal from the service leads to refresh, which reads the
 * service's snapshot and hands it to showPreparing or showFailure; each of these hides the other
 * view before showing its own. Retry only asks the service for a new attempt, and the views follow
 * from the snapshot.
 */
#include "app/pages/pdf_download_status_page.h"

#include "app/controls/centred_label.h"
#include "app/controls/transparent_scroll_content.h"
#include "app/services/pdf_download_service.h"
#include "app/theme/app_theme.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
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

constexpr IconGlyph kCloudOff {0xE2C1};
// Steps of the bar for a known fraction: 0.4567 becomes 457 of 1000.
constexpr int kProgressRange = 1000;

QString failureText(PdfDownloadFailure failure)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added kind; until it has its own text it falls through to the general message.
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
    case PdfDownloadFailure::unknown:
        break;
    }
    return QStringLiteral("The download failed. Please retry.");
}

// One view: its children in a column as tall as its content, at most 420 wide.
QWidget* statusColumn(const QString& objectName, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(objectName);
    column->setMaximumWidth(420);
    // Callers cast layout() back to QVBoxLayout without a check, so the layout made here must stay
    // of that type.
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return column;
}

} // namespace

QString formatDownloadSize(qint64 bytes)
{
    // A negative count is treated as zero and reads "0.0 MB".
    bytes = std::max<qint64>(bytes, 0);
    // Integer arithmetic, so that halves round up exactly as written.
    if (bytes < 10'000'000) {
        // A megabyte is 1,000,000 bytes here. 1,250,000 bytes plus the half step gives 1,300,000,
        // so 13 tenths and "1.3 MB".
        const qint64 tenths = (bytes + 50'000) / 100'000;
        return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
    }
    // From 10,000,000 bytes on the decimal is dropped: 12,500,000 gives "13 MB".
    return QStringLiteral("%1 MB").arg((bytes + 500'000) / 1'000'000);
}

PdfDownloadStatusPage::PdfDownloadStatusPage(
    const PdfDocumentConfig& documentConfig, PdfDownloadService* service, QWidget* parent)
    : QWidget(parent)
    , config_(documentConfig)
    , service_(service)
{
    setObjectName(QStringLiteral("pdfDownloadStatusPage"));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content fill the viewport, so the grid can centre a short view in it; content
    // taller than the viewport scrolls.
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* centring = new QGridLayout(content);
    centring->setContentsMargins(24, 24, 24, 24);
    setTransparentScrollContent(scroll, content);
    scroll->viewport()->setAutoFillBackground(false);

    // Preparing: bar, title, size line while downloading, explanation.
    preparing_ = statusColumn(QStringLiteral("preparingView"), content);
    auto* preparingLayout = static_cast<QVBoxLayout*>(preparing_->layout());
    progress_ = new QProgressBar(preparing_);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setFixedWidth(320);
    progress_->setTextVisible(false);
    preparingLayout->addWidget(progress_, 0, Qt::AlignHCenter);
    preparingLayout->addSpacing(16);
    preparingTitle_ = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, preparing_);
    preparingLayout->addWidget(preparingTitle_);
    // A widget and not layout spacing, because it has to disappear together with the size line; a
    // hidden widget takes no room in the layout.
    sizeGap_ = new QWidget(preparing_);
    sizeGap_->setFixedHeight(4);
    preparingLayout->addWidget(sizeGap_);
    sizeLine_ = centredLabel(QStringLiteral("sizeLine"), TypeScale::bodySmall, preparing_);
    preparingLayout->addWidget(sizeLine_);
    preparingLayout->addSpacing(8);
    auto* explanation
        = centredLabel(QStringLiteral("explanation"), TypeScale::bodyMedium, preparing_);
    explanation->setText(config_.displayName
        + QStringLiteral(" will become available after the first download completes."));
    preparingLayout->addWidget(explanation);

    // Failure: symbol, title, the kind's text, Retry.
    failure_ = statusColumn(QStringLiteral("failureView"), content);
    auto* failureLayout = static_cast<QVBoxLayout*>(failure_->layout());
    failureIcon_ = new QLabel(failure_);
    failureIcon_->setObjectName(QStringLiteral("failureIcon"));
    failureIcon_->setFixedSize(48, 48);
    failureLayout->addWidget(failureIcon_, 0, Qt::AlignHCenter);
    failureLayout->addSpacing(16);
    auto* failureTitle = centredLabel(QStringLiteral("title"), TypeScale::titleMedium, failure_);
    failureTitle->setText(config_.displayName + QStringLiteral(" could not be downloaded"));
    failureLayout->addWidget(failureTitle);
    failureLayout->addSpacing(8);
    failureText_ = centredLabel(QStringLiteral("explanation"), TypeScale::bodyMedium, failure_);
    failureLayout->addWidget(failureText_);
    failureLayout->addSpacing(16);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), failure_);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setProperty("buttonStyle", "filled");
    failureLayout->addWidget(retryButton, 0, Qt::AlignHCenter);
    connect(retryButton, &QPushButton::clicked, this, &PdfDownloadStatusPage::retry);

    // Both views sit in the same cell, so they would overlap if both were visible; the refresh at
    // the end of the constructor settles which one shows.
    centring->addWidget(preparing_, 0, 0, Qt::AlignCenter);
    centring->addWidget(failure_, 0, 0, Qt::AlignCenter);

    if (service_)
        connect(service_, &PdfDownloadService::changed, this, &PdfDownloadStatusPage::refresh);
    // The signal reports only later changes, so the state at construction has to be read here.
    refresh();
}

void PdfDownloadStatusPage::refresh()
{
    // Without a service there is nothing to report, and the page stays on the preparing view with
    // a busy bar.
    if (!service_) {
        showPreparing(nullptr);
        return;
    }
    const PdfDownloadSnapshot& snapshot = service_->snapshot();
    // A failure from an earlier attempt may still be in the snapshot while a new one runs; the
    // running attempt wins, so the page goes back to the preparing view during a retry.
    if (snapshot.failure && !snapshot.isDownloading && !snapshot.isCheckingForUpdates)
        showFailure(snapshot);
    else
        showPreparing(&snapshot);
}

// Accepts null, which gives the "Preparing" title, a busy bar and no size line.
void PdfDownloadStatusPage::showPreparing(const PdfDownloadSnapshot* snapshot)
{
    failure_->hide();
    const std::optional<double> fraction = snapshot ? snapshot->downloadProgress() : std::nullopt;
    if (fraction) {
        // The range is set each time because the bar may still be in its busy state, where it is 0
        // to 0.
        progress_->setRange(0, kProgressRange);
        progress_->setValue(qRound(*fraction * kProgressRange));
    } else {
        progress_->setRange(0, 0); // indeterminate
    }
    const bool downloading = snapshot && snapshot->isDownloading;
    preparingTitle_->setText(
        (downloading ? QStringLiteral("Downloading ") : QStringLiteral("Preparing "))
        + config_.displayName + QChar(0x2026));
    // True only with a snapshot that knows the total, so the dereferences below hold. 1,250,000 of
    // 12,500,000 bytes reads "1.3 MB of 13 MB"; with no known total the line and its gap are
    // hidden.
    const bool showSize = downloading && snapshot->totalBytes.has_value();
    if (showSize) {
        sizeLine_->setText(formatDownloadSize(snapshot->downloadedBytes) + QStringLiteral(" of ")
            + formatDownloadSize(*snapshot->totalBytes));
    }
    sizeLine_->setVisible(showSize);
    sizeGap_->setVisible(showSize);
    preparing_->show();
}

// Needs a snapshot whose failure is set, since it is dereferenced below; refresh checks this
// before the call.
void PdfDownloadStatusPage::showFailure(const PdfDownloadSnapshot& snapshot)
{
    preparing_->hide();
    const qreal ratio = devicePixelRatioF();
    // Sized in physical pixels so the symbol stays sharp: at a ratio of 2 the pixmap is 96 by 96,
    // while the ratio set on it keeps the drawing coordinates at 48 by 48. It is drawn afresh on
    // each call, with the theme colour, ratio and layout direction of that moment.
    QPixmap symbol(QSize(48, 48) * ratio);
    symbol.setDevicePixelRatio(ratio);
    symbol.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is given to the label.
        QPainter painter(&symbol);
        paintIconGlyph(painter, QRectF(0, 0, 48, 48), kCloudOff, IconFill::outlined,
            appThemeOf(this).colorScheme.error, layoutDirection());
    }
    failureIcon_->setPixmap(symbol);
    failureText_->setText(failureText(*snapshot.failure));
    failure_->show();
}

// Leaves the views alone: they change when the service signals and refresh reads the new snapshot.
// Without a service a press does nothing.
void PdfDownloadStatusPage::retry()
{
    // Joins a refresh that is already running, so quick repeated presses start only one.
    if (service_)
        detach(service_->refreshInBackground());
}

} // namespace veloran
