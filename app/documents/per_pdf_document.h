#pragma once

#include "app/documents/pdf_document_config.h"

#include <array>
#include <cstddef>

namespace veloran {

// The downloadable documents in menu order, for whatever is done for each of them.
inline constexpr std::array<PdfDocumentType, 2> pdfDocumentTypes {
    PdfDocumentType::handbook, PdfDocumentType::userManual};

// One value for each downloadable document, looked up by the document's type.
template<typename T> class PerPdfDocument
{
public:
    T& operator[](PdfDocumentType type) { return m_values[static_cast<std::size_t>(type)]; }
    const T& operator[](PdfDocumentType type) const
    {
        return m_values[static_cast<std::size_t>(type)];
    }

private:
    std::array<T, pdfDocumentTypes.size()> m_values {};
};

} // namespace veloran
