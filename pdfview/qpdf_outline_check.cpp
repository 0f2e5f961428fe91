/*
 * Parses the bytes with a qpdf object of its own and walks the outline, giving up at the first
 * indirect object met twice. A file without an outline passes, and any exception on the way counts
 * as a failure.
 */
#include "pdfview/qpdf_outline_check.h"

// qpdf without its deprecated PointerHolder.
#define POINTERHOLDER_TRANSITION 4

#include <exception>
#include <qpdf/QPDF.hh>
#include <set>
#include <vector>

namespace veloran {

bool isWalkablePdfOutline(const QByteArray& pdfBytes)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document", pdfBytes.constData(), size_t(pdfBytes.size()));
        QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
        if (!outlines.isDictionary())
            return true;
        // Every loop passes through an indirect object: direct ones are nested in the file.
        std::set<QPDFObjGen> seen;
        // True for direct objects and for indirect ones not seen before; asking also records the
        // object, so ask once per visit.
        const auto firstVisit = [&seen](QPDFObjectHandle& entry) {
            return !entry.isIndirect() || seen.insert(entry.getObjGen()).second;
        };
        if (!firstVisit(outlines))
            return false;
        // Entries whose children are still to be walked. Keeping them in a vector instead of
        // recursing means deep nesting cannot exhaust the call stack. Siblings are followed in the
        // inner loop, and each is pushed for its own children.
        std::vector<QPDFObjectHandle> parents {outlines};
        while (!parents.empty()) {
            QPDFObjectHandle child = parents.back().getKey("/First");
            parents.pop_back();
            while (child.isDictionary()) {
                if (!firstVisit(child))
                    return false;
                parents.push_back(child);
                child = child.getKey("/Next");
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace veloran
