#pragma once

#include "pdfview/pdfview_export.h"

#include <QList>
#include <QString>
#include <optional>

namespace veloran {

// The commands of a PDF explicit destination.
enum class PdfDestCommand { unknown, xyz, fit, fitH, fitV, fitR, fitB, fitBH, fitBV };

// A place inside the document: a page and a PDF explicit destination on it.
//
// Units: `pageNumber` counts from 1. `params` are the destination's operands in PDF page
// coordinates (points, origin at the bottom-left corner of the page as shown, that is with its
// crop box and rotation applied, y growing upwards; see PdfPageGeometry), in the
// order the PDF command lists them (XYZ: left, top, zoom; FitH: top; FitV: left;
// FitR: left, bottom, right, top). A missing or `null` operand is std::nullopt. An XYZ zoom
// of none or 0 means "keep the current zoom".
struct VELORAN_PDFVIEW_EXPORT PdfDest
{
    int pageNumber = 1;
    PdfDestCommand command = PdfDestCommand::xyz;
    QList<std::optional<double>> params;

    // Operand i, or none when the destination has fewer operands or it is null.
    std::optional<double> param(qsizetype i) const;

    static PdfDest xyz(int pageNumber, std::optional<double> left, std::optional<double> top,
        std::optional<double> zoom = std::nullopt);

    friend bool operator==(const PdfDest&, const PdfDest&) = default;
};

// The PDF name of a command ("XYZ", "FitH", …) and back; unknown names give `unknown`.
VELORAN_PDFVIEW_EXPORT QString pdfDestCommandName(PdfDestCommand command);
VELORAN_PDFVIEW_EXPORT PdfDestCommand pdfDestCommandFromName(const QString& name);

} // namespace veloran
