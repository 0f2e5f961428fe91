/*
 * Reads the outline in two stages. The first walks the whole tree under the file's lock and gives
 * titles, nesting and, for entries that are indirect objects, only their object numbers. The
 * second takes one such reference and works out its position when asked. Both resolve destinations
 * through the same helper, so entries written in place and referenced ones give the same kind of
 * result. A loop or excessive nesting throws, while other read errors are logged and give an empty
 * result.
 */
#include "pdfview/qpdf_outline.h"

#include "pdfview/qpdf_dest.h"
#include "pdfview/qpdf_file.h"
#include "pdfview/qpdf_named_dests.h"
#include "pdfview/qpdf_page_tree.h"

#include <QDebug>
#include <qpdf/QPDF.hh>
#include <set>

namespace veloran {

namespace {
// Outlines deeper than this are damaged.
constexpr int maxDepth = 256;

[[noreturn]] void throwDamaged()
{
    throw QpdfOutlineDamaged("the outline is damaged (its entries point at each other in a "
                             "loop or nest too deep)");
}

// A /Dest wins; otherwise only a /GoTo action supplies one. The result is null for entries that
// lead elsewhere, such as to a URL, and readQpdfDest() turns that into no destination.
QPDFObjectHandle destOf(QPDFObjectHandle entry)
{
    QPDFObjectHandle dest = entry.getKey("/Dest");
    if (dest.isNull()) {
        QPDFObjectHandle action = entry.getKey("/A");
        if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
            dest = action.getKey("/D");
    }
    return dest;
}

// Reduces any fit command to an XYZ position. The page must exist, as its height is needed for the
// fallback.
std::optional<PdfDest> position(QPDFObjectHandle entry, QpdfNamedDests& names, QpdfPageTree& pages)
{
    const std::optional<PdfDest> written = readQpdfDest(destOf(entry), names, pages);
    if (!written)
        return std::nullopt;
    std::optional<QPDFObjectHandle> page = pages.page(written->pageNumber - 1);
    if (!page)
        return std::nullopt;
    const double height = qpdfPageGeometry(*page).size().height();
    // Operand 2 of XYZ is the zoom; a missing, zero or negative one becomes no zoom.
    const std::optional<double> zoom
        = written->command == PdfDestCommand::xyz && written->param(2).value_or(0) > 0
        ? written->param(2)
        : std::nullopt;
    if (written->command == PdfDestCommand::xyz && written->param(0) && written->param(1))
        return PdfDest::xyz(written->pageNumber, written->param(0), written->param(1), zoom);
    // Page space grows upwards, so the top-left corner is x 0 and y the page height: a /Fit on an
    // unrotated page 792 high becomes (0, 792). An XYZ lacking left or top also lands here but
    // keeps its zoom.
    return PdfDest::xyz(written->pageNumber, 0, height, zoom);
}

// Walks the entries as written (/First, /Next) rather than through qpdf's outline helpers,
// which follow a looping outline until memory runs out.
struct OutlineReader
{
    QpdfNamedDests& names;
    QpdfPageTree& pages;
    std::set<QPDFObjGen> seen; // an entry met twice is a loop

    // Gives the node either a reference to resolve later or a destination read now. A destination
    // that cannot be read costs the entry only its target; its title and children stay.
    void lead(PdfOutlineNode& node, QPDFObjectHandle entry)
    {
        if (entry.isIndirect()) {
            if (entry.hasKey("/Dest") || entry.hasKey("/A"))
                node.entry
                    = PdfOutlineEntryRef {entry.getObjGen().getObj(), entry.getObjGen().getGen()};
            return;
        }
        // Written in place: nothing would name it later.
        try {
            node.dest = position(entry, names, pages);
        } catch (const std::exception& e) {
            qWarning() << "PDF outline entry" << node.title << "unreadable:" << e.what();
        }
    }

    // Loops over siblings and recurses for children, so only nesting uses the call stack. Top
    // entries have depth 1: level 256 is still read, and an entry at level 257 throws.
    QList<PdfOutlineNode> read(QPDFObjectHandle first, int depth)
    {
        QList<PdfOutlineNode> nodes;
        for (QPDFObjectHandle entry = first; entry.isDictionary(); entry = entry.getKey("/Next")) {
            if (depth > maxDepth)
                throwDamaged();
            // Direct entries have no object number to remember. A loop needs a reference back to
            // some indirect object, so checking those is enough.
            if (entry.isIndirect() && !seen.insert(entry.getObjGen()).second)
                throwDamaged();
            PdfOutlineNode node;
            QPDFObjectHandle title = entry.getKey("/Title");
            if (title.isString())
                node.title = QString::fromStdString(title.getUTF8Value());
            lead(node, entry);
            node.children = read(entry.getKey("/First"), depth + 1);
            nodes.append(std::move(node));
        }
        return nodes;
    }
};
} // namespace

QList<PdfOutlineNode> readQpdfOutline(QpdfFile& file)
{
    const QpdfFile::Locked parsed = file.lock();
    QPDFObjectHandle root;
    try {
        root = parsed.pdf.getRoot().getKey("/Outlines");
    } catch (const std::exception& e) {
        qWarning() << "PDF outline unreadable:" << e.what();
        return {};
    }
    if (!root.isDictionary())
        return {};
    OutlineReader reader {parsed.names, parsed.pages, {}};
    // Counts the root as visited, so an entry that points back to it is found to be a loop at
    // once.
    if (root.isIndirect())
        reader.seen.insert(root.getObjGen());
    try {
        return reader.read(root.getKey("/First"), 1);
    } catch (const QpdfOutlineDamaged&) {
        throw;
    } catch (const std::exception& e) {
        qWarning() << "PDF outline unreadable:" << e.what();
        return {};
    }
}

std::optional<PdfDest> readQpdfOutlineDest(QpdfFile& file, PdfOutlineEntryRef entry)
{
    const QpdfFile::Locked parsed = file.lock();
    try {
        QPDFObjectHandle object
            = parsed.pdf.getObjectByObjGen(QPDFObjGen(entry.object, entry.generation));
        // An object number the file does not have yields a null object, which ends here as no
        // destination.
        if (!object.isDictionary())
            return std::nullopt;
        return position(object, parsed.names, parsed.pages);
    } catch (const std::exception& e) {
        qWarning() << "PDF outline entry" << entry.object << "unreadable:" << e.what();
        return std::nullopt;
    }
}

} // namespace veloran
