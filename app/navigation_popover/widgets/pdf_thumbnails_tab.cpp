/*
 * Shows either a thumbnail strip or a message in a stack of two layers. A change of document
 * replaces the strip, while a change of page distribution or of the current page only updates the
 * one that is there. Clicks travel the other way, from the strip through the holder's controller
 * to the reader. The notifiers are kept by reference, so they must outlive the tab.
 */
#include "app/navigation_popover/widgets/pdf_thumbnails_tab.h"

#include "app/navigation_popover/widgets/pdf_thumbnail_strip.h"
#include "app/reader/handbook_pdf_viewer_params.h"
#include "app/reader/zoom_preserving_pdf_navigation.h"
#include "app/widgets/centred_label.h"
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
    , m_documentRef(documentRef)
    , m_holder(holder)
    , m_distribution(pageDistributionListenable)
    , m_sharedBudget(sharedBudget ? std::move(sharedBudget) : sharedPdfImageCacheBudget())
    , m_layers(new QStackedWidget(this))
    , m_message(
          centredLabel(QStringLiteral("pdfThumbnailsMessage"), TypeScale::bodyMedium, nullptr))
{
    setObjectName(QStringLiteral("pdfThumbnailsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_layers);
    auto* messagePage = new QWidget;
    auto* messageColumn = new QVBoxLayout(messagePage);
    messageColumn->addStretch(1);
    messageColumn->addWidget(m_message);
    messageColumn->addStretch(1);
    // The message page goes in first and stays at index 0, which rebuild() relies on to show it.
    m_layers->addWidget(messagePage);
    connect(&m_documentRef, &ValueNotifierBase::changed, this, &PdfThumbnailsTab::rebuild);
    connect(&m_distribution, &ValueNotifierBase::changed, this,
        &PdfThumbnailsTab::handleDistributionChanged);
    // Without a holder the tab still lists pages, but it marks none and its clicks do nothing.
    if (m_holder) {
        connect(m_holder->controller(), &PdfViewerController::currentPageChanged, this,
            &PdfThumbnailsTab::showCurrentPage);
    }
    rebuild();
}

void PdfThumbnailsTab::rebuild()
{
    const PdfDocumentRef& document = m_documentRef.value();
    const quint64 id = document ? document->id() : 0;
    // Only an existing strip allows the early return. Without one the message is worked out again,
    // since a missing document and one without pages need different texts.
    if (m_strip && id == m_shownDocumentId)
        return;
    m_shownDocumentId = id;
    if (m_strip) {
        m_layers->removeWidget(m_strip);
        // Deletion waits for the event loop, so a strip that is still handling an event is not
        // destroyed under its own call.
        m_strip->deleteLater();
        m_strip = nullptr;
    }
    if (!document || document->pageCount() < 1) {
        m_message->setText(!document
                ? QStringLiteral("Thumbnails become available once the PDF loads.")
                : QStringLiteral("This document has no pages."));
        m_layers->setCurrentIndex(0);
        return;
    }
    m_strip = new PdfThumbnailStrip(document, m_distribution.value(), m_sharedBudget);
    connect(m_strip, &PdfThumbnailStrip::pageTapped, this, &PdfThumbnailsTab::handleThumbnailTap);
    m_layers->addWidget(m_strip);
    m_layers->setCurrentWidget(m_strip);
    // A new strip has to be told the page now; otherwise it would learn it only at the next
    // currentPageChanged.
    showCurrentPage();
}

void PdfThumbnailsTab::showCurrentPage()
{
    if (!m_strip || !m_holder)
        return;
    // Pages count from 1, so 0 stands for no current page.
    m_strip->setCurrentPage(m_holder->controller()->currentPageNumber().value_or(0));
}

void PdfThumbnailsTab::handleDistributionChanged()
{
    if (m_strip)
        m_strip->setDistribution(m_distribution.value());
}

void PdfThumbnailsTab::handleThumbnailTap(int pageNumber)
{
    // The holder is held weakly and may be gone by the time of the click.
    if (!m_holder || !m_holder->controller()->isReady())
        return;
    detach(navigateToPageKeepingZoom(*m_holder, pageNumber));
}

} // namespace veloran
