#pragma once

// qpdf 11: use std::shared_ptr, not its legacy PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>

class QPDF;
class QPDFNameTreeObjectHelper;

namespace veloran {

// The destinations a document names: old-style names in the catalogue's /Dests, strings in
// the /Names tree (read on first use). Not through qpdf's outline helper, which walks the whole
// outline when made and grows without end on an outline whose entries point at each other.
class QpdfNamedDests
{
public:
    explicit QpdfNamedDests(QPDF& pdf);
    ~QpdfNamedDests();

    // The destination `name` stands for; null when there is none.
    QPDFObjectHandle resolve(QPDFObjectHandle name);

private:
    QPDF& m_pdf;
    std::unique_ptr<QPDFNameTreeObjectHelper> m_tree;
    bool m_treeRead = false;
};

} // namespace veloran
