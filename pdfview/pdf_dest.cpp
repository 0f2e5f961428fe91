/*
 * Translates destination commands to and from their PDF names through one table, so both
 * directions agree, and gives checked access to operands.
 */
#include "pdfview/pdf_dest.h"

#include <array>
#include <utility>

namespace veloran {

namespace {
// `unknown` has no row, so it falls through to the fallback in both lookups. Names match in exact
// case: "fith" gives `unknown`.
constexpr std::array<std::pair<PdfDestCommand, const char*>, 8> names = {{
    {PdfDestCommand::xyz, "XYZ"},
    {PdfDestCommand::fit, "Fit"},
    {PdfDestCommand::fitH, "FitH"},
    {PdfDestCommand::fitV, "FitV"},
    {PdfDestCommand::fitR, "FitR"},
    {PdfDestCommand::fitB, "FitB"},
    {PdfDestCommand::fitBH, "FitBH"},
    {PdfDestCommand::fitBV, "FitBV"},
}};
} // namespace

std::optional<double> PdfDest::param(qsizetype i) const
{
    if (i < 0 || i >= params.size())
        return std::nullopt;
    return params[i];
}

// The list has three entries even when some are none, so it compares unequal to a destination
// whose trailing operands were left off.
PdfDest PdfDest::xyz(int pageNumber, std::optional<double> left, std::optional<double> top,
    std::optional<double> zoom)
{
    return PdfDest {pageNumber, PdfDestCommand::xyz, {left, top, zoom}};
}

QString pdfDestCommandName(PdfDestCommand command)
{
    for (const auto& [value, name] : names) {
        if (value == command)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

PdfDestCommand pdfDestCommandFromName(const QString& name)
{
    for (const auto& [value, text] : names) {
        if (name == QLatin1String(text))
            return value;
    }
    return PdfDestCommand::unknown;
}

} // namespace veloran
