/*
 * Turns a destination object into a page number, a fit command and its operands. Names, strings
 * and /D dictionaries are first followed to the explicit array; its first item then gives the
 * page, its second the command and the rest the operands. Where the page can be found, its
 * geometry moves the result onto the page as shown.
 */
#include "pdfview/qpdf_dest.h"

#include "pdfview/qpdf_named_dests.h"
#include "pdfview/qpdf_page_tree.h"

#include <QString>
#include <limits>

namespace veloran {

namespace {
std::optional<double> numberOrNone(QPDFObjectHandle item)
{
    if (item.isNumber())
        return item.getNumericValue();
    return std::nullopt;
}
} // namespace

std::optional<PdfDest> readQpdfDest(
    QPDFObjectHandle dest, QpdfNamedDests& names, QpdfPageTree& pages)
{
    // Each step unwraps one layer, for example a name to a dictionary with /D to the array. The
    // limit of four ends a chain that names itself; whatever is not an array by then is refused
    // below.
    for (int depth = 0; depth < 4; ++depth) {
        if (dest.isName() || dest.isString())
            dest = names.resolve(dest);
        else if (dest.isDictionary() && dest.hasKey("/D"))
            dest = dest.getKey("/D");
        else
            break;
    }
    if (!dest.isArray() || dest.getArrayNItems() < 2)
        return std::nullopt;
    QPDFObjectHandle target = dest.getArrayItem(0);
    int pageNumber = 0;
    if (target.isIndirect()) {
        const std::optional<int> index = pages.indexOf(target);
        if (!index)
            return std::nullopt;
        pageNumber = *index + 1;
    } else if (target.isInteger()) {
        // A remote-style page index; one beyond any page number leads nowhere.
        const long long index = target.getIntValue();
        if (index < std::numeric_limits<int>::min() || index >= std::numeric_limits<int>::max())
            return std::nullopt;
        // Indexes count from 0 and page numbers from 1, so index 4 becomes page 5. The largest int
        // is refused above because adding 1 would overflow.
        pageNumber = int(index) + 1;
    } else {
        return std::nullopt;
    }
    QPDFObjectHandle command = dest.getArrayItem(1);
    PdfDest result;
    result.pageNumber = pageNumber;
    result.command = command.isName()
        ? pdfDestCommandFromName(QString::fromStdString(command.getName()).mid(1))
        : PdfDestCommand::unknown;
    // An operand that is no number is kept as an empty entry, so those after it keep their
    // positions.
    for (int i = 2; i < dest.getArrayNItems(); ++i)
        result.params.append(numberOrNone(dest.getArrayItem(i)));
    if (std::optional<QPDFObjectHandle> page = pages.page(pageNumber - 1))
        return qpdfPageGeometry(*page).toShownDest(result);
    return result;
}

} // namespace veloran
