/*
 * Looks up a named destination in one of two places, chosen by the type of the object given: a
 * name goes to the catalogue's /Dests dictionary, a string to the name tree under /Names. The tree
 * helper is kept for later lookups.
 */
#include "pdfview/qpdf_named_dests.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

namespace veloran {

QpdfNamedDests::QpdfNamedDests(QPDF& pdf)
    : m_pdf(pdf)
{ }

QpdfNamedDests::~QpdfNamedDests() = default;

QPDFObjectHandle QpdfNamedDests::resolve(QPDFObjectHandle name)
{
    QPDFObjectHandle result;
    if (name.isName()) {
        QPDFObjectHandle dests = m_pdf.getRoot().getKey("/Dests");
        if (dests.isDictionary())
            result = dests.getKey(name.getName());
    } else if (name.isString()) {
        if (!m_treeRead) {
            // Set before reading, so a document without a tree, or one whose reading throws, is
            // not tried again.
            m_treeRead = true;
            QPDFObjectHandle names = m_pdf.getRoot().getKey("/Names");
            QPDFObjectHandle dests
                = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
            if (dests.isDictionary())
                m_tree = std::make_unique<QPDFNameTreeObjectHelper>(dests, m_pdf);
        }
        if (m_tree)
            m_tree->findObject(name.getUTF8Value(), result);
    }
    // A failed lookup can leave the handle uninitialised; callers get a null object they can test
    // instead.
    return result.isInitialized() ? result : QPDFObjectHandle::newNull();
}

} // namespace veloran
