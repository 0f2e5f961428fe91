/*
 * Shows a strip of page thumbnails for the current document, or a message when there is no
 * document or it has no pages. A change of document replaces the strip, while a change of page
 * distribution is passed to the existing one. Taps come back from the strip through a callback and
 * start a detached navigation that keeps the zoom.
 */
#include "app/controls/pdf_navigation/pdf_thumbnails_tab.h"

#include "app/controllers/handbook_pdf_viewer_params.h"
#include "app/controls/centred_label.h"
#include "app/controls/pdf_navigation/pdf_thumbnail_strip.h"
#include "app/navigation/zoom_preserving_pdf_navigation.h"
#include "engine/async.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace veloran {

PdfThumbnailsTab::PdfThumbnailsTab(const ValueNotifier<PdfDocumentRef>& documentRef,
    PdfViewerControllerHolding* holder,
    const ValueNotifier<PdfPageDistribution>& pageDistributionListenable, QWidget* parent,
    std::shared_ptr<PdfImageCacheBudget> sharedBudget)
    : QWidget(parent)
    , documentRef_(documentRef)
    , holder_(holder)
    , distribution_(pageDistributionListenable)
    , sharedBudget_(sharedBudget ? std::move(sharedBudget) : sharedPdfImageCacheBudget())
    , layers_(new QStackedWidget(this))
    , message_(centredLabel(QStringLiteral("pdfThumbnailsMessage"), TypeScale::bodyMedium, nullptr))
{
    setObjectName(QStringLiteral("pdfThumbnailsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layers_);
    auto* messagePage = new QWidget;
    auto* messageColumn = new QVBoxLayout(messagePage);
    messageColumn->addStretch(1);
    messageColumn->addWidget(message_);
    messageColumn->addStretch(1);
    // Added first, so the message page has index 0, which rebuild() uses.
    layers_->addWidget(messagePage);
    connect(&documentRef_, &ValueNotifierBase::changed, this, &PdfThumbnailsTab::rebuild);
    connect(&distribution_, &ValueNotifierBase::changed, this,
        &PdfThumbnailsTab::handleDistributionChanged);
    rebuild();
}

// Keeps the strip if the notifier reports the same document again. Without a strip it carries on
// even for an equal id, so the first call from the constructor, where both ids may be 0, still
// sets the message.
void PdfThumbnailsTab::rebuild()
{
    const PdfDocumentRef& document = documentRef_.value();
    const quint64 id = document ? document->id() : 0;
    if (strip_ && id == shownDocumentId_)
        return;
    shownDocumentId_ = id;
    if (strip_) {
        layers_->removeWidget(strip_);
        strip_->deleteLater();
        strip_ = nullptr;
    }
    if (!document || document->pageCount() < 1) {
        message_->setText(!document
                ? QStringLiteral("Thumbnails become available once the PDF loads.")
                : QStringLiteral("This document has no pages."));
        layers_->setCurrentIndex(0);
        return;
    }
    // The callback is held by the strip, which is removed with deleteLater() and can outlast this
    // tab's use of it, so it reaches the tab through a guarded pointer.
    QPointer<PdfThumbnailsTab> self(this);
    strip_ = new PdfThumbnailStrip(
        document, distribution_.value(),
        [self](int page) {
            if (self)
                self->handleThumbnailTap(page);
        },
        sharedBudget_);
    layers_->addWidget(strip_);
    layers_->setCurrentWidget(strip_);
}

// A strip made later reads the current distribution when it is built, so nothing needs storing
// here.
void PdfThumbnailsTab::handleDistributionChanged()
{
    if (strip_)
        strip_->setDistribution(distribution_.value());
}

void PdfThumbnailsTab::handleThumbnailTap(int pageNumber)
{
    // The holder is checked first because it can be destroyed before the tab, which leaves the
    // QPointer null.
    if (!holder_ || !holder_->controller()->isReady())
        return;
    detach(navigateToPageKeepingZoom(*holder_, pageNumber));
}

} // namespace veloran
