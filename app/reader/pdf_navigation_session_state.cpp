/*
 * Holds one state object per document and copies new defaults into both. The apply functions and
 * seed() reach the objects through of(), so whichever call comes first creates the pair.
 */
#include "app/reader/pdf_navigation_session_state.h"

#include <array>

namespace veloran {

namespace {

// The apply functions loop over this list, so a document type missing here would not receive new
// defaults.
constexpr std::array<PdfDocumentType, 2> documents
    = {PdfDocumentType::handbook, PdfDocumentType::userManual};

} // namespace

PdfNavigationSessionState& PdfNavigationSessionState::of(PdfDocumentType type)
{
    // Never freed: the states live as long as the process.
    static auto* const instances = new std::array<PdfNavigationSessionState*, 2> {
        new PdfNavigationSessionState(), new PdfNavigationSessionState()};
    // Slot 0 is the handbook; any other type value falls to slot 1.
    return *(*instances)[type == PdfDocumentType::handbook ? 0 : 1];
}

void PdfNavigationSessionState::seed(
    PdfPageDistribution defaultPageDistribution, PdfNavigationTabId defaultTab)
{
    applyDefaultTab(defaultTab);
    applyDefaultPageDistribution(defaultPageDistribution);
}

void PdfNavigationSessionState::applyDefaultTab(PdfNavigationTabId tab)
{
    for (const PdfDocumentType type : documents)
        of(type).rememberTab(tab);
}

void PdfNavigationSessionState::applyDefaultPageDistribution(PdfPageDistribution distribution)
{
    for (const PdfDocumentType type : documents)
        of(type).rememberPageDistribution(distribution);
}

} // namespace veloran
