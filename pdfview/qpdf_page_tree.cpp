#include "pdfview/qpdf_page_tree.h"

#include "pdfview/qpdf_file.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <set>

namespace veloran {

namespace {
std::chrono::nanoseconds threadTime()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Deeper trees are damaged or looping; real ones are a handful of levels deep.
constexpr int maxDepth = maxPageTreeDepth;

bool isNode(QPDFObjectHandle object)
{
    return object.isDictionary() && object.getKey("/Kids").isArray();
}

// The number of pages below a kid of the page tree; none when it says nothing usable.
std::optional<long long> pagesBelow(QPDFObjectHandle kid)
{
    if (!isNode(kid))
        return kid.isDictionary() ? std::optional<long long>(1) : std::nullopt;
    QPDFObjectHandle count = kid.getKey("/Count");
    if (!count.isInteger() || count.getIntValue() < 0)
        return std::nullopt;
    return count.getIntValue();
}

QRectF rectangleOf(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
        QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}
} // namespace

QpdfPageTreeSurvey surveyQpdfPageTree(QpdfFile& file)
{
    QpdfPageTreeSurvey survey;
    const QpdfFile::Locked parsed = file.lock();
    // The walk's own time: a busy machine does not cut it shorter.
    const auto spent = [start = threadTime()] { return threadTime() - start; };
    try {
        QPDFObjectHandle root = parsed.pdf.getRoot().getKey("/Pages");
        if (!isNode(root)) {
            survey.damage = "the document has no page tree that can be read";
            return survey;
        }
        // Depth first with a stack of our own: the walk never recurses on the file's data.
        std::vector<std::pair<QPDFObjectHandle, int>> stack {{root, 0}};
        std::set<QPDFObjGen> nodes;
        long long pages = 0;
        long long entries = 0;
        // A tree that claims many pages need not pass minSurveyedPageTreeKids kids first: on a
        // long manual each page passed costs a compressed object stream's read. The claim counts
        // only when the file has room for that many pages (each is an object of its own): a
        // short file claiming a million pages is walked whole however slow the machine.
        QPDFObjectHandle claimed = root.getKey("/Count");
        QPDFObjectHandle objects = parsed.pdf.getTrailer().getKey("/Size");
        const bool claimsMany = claimed.isInteger()
            && claimed.getIntValue() > minSurveyedPageTreeKids && objects.isInteger()
            && claimed.getIntValue() < objects.getIntValue();
        while (!stack.empty()) {
            auto [node, depth] = stack.back();
            stack.pop_back();
            // The path to the first page, which the engine's load follows, is always walked.
            if (pages > 0 && (claimsMany || entries > minSurveyedPageTreeKids)
                && spent() > surveyBudget)
                return survey;
            if (!isNode(node)) {
                // Every entry that is no node takes a page's place, as the engine counts it
                // (one that is no page fails to draw there).
                ++pages;
                continue;
            }
            if (depth >= maxPageTreeDepth) {
                survey.damage = "the page tree is deeper than " + std::to_string(maxPageTreeDepth)
                    + " levels";
                return survey;
            }
            if (node.isIndirect() && !nodes.insert(node.getObjGen()).second) {
                survey.damage = "the page tree reaches one of its nodes twice";
                return survey;
            }
            QPDFObjectHandle kids = node.getKey("/Kids");
            const int n = kids.getArrayNItems();
            entries += n;
            for (int i = n - 1; i >= 0; --i)
                stack.emplace_back(kids.getArrayItem(i), depth + 1);
        }
        survey.pageCount = int(std::min<long long>(pages, std::numeric_limits<int>::max()));
    } catch (const std::exception& e) {
        // qpdf reads what it can and throws where even its recovery cannot go on.
        survey.damage = std::string("the page tree cannot be read: ") + e.what();
    }
    return survey;
}

PdfPageGeometry qpdfPageGeometry(QPDFObjectHandle pageObject)
{
    QPDFPageObjectHelper page(pageObject);
    PdfPageGeometry geometry;
    const QRectF media = rectangleOf(page.getMediaBox());
    QRectF box = rectangleOf(page.getCropBox());
    if (box.isEmpty())
        box = media;
    else if (!media.isEmpty() && media.intersects(box))
        box = box.intersected(media);
    geometry.box = box.isEmpty() ? QRectF(0, 0, 612, 792) : box;
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger())
        geometry.rotation = normalizedPdfRotation(rotate.getIntValue());
    return geometry;
}

QpdfPageTree::QpdfPageTree(QPDF& pdf)
    : m_pdf(pdf)
{ }

std::optional<QPDFObjectHandle> QpdfPageTree::page(int index)
{
    if (index < 0)
        return std::nullopt;
    if (const auto it = m_byIndex.find(index); it != m_byIndex.end())
        return it->second;
    if (m_listed)
        return std::nullopt;
    // Past the end of a tree that states its size is no page, not a damaged tree.
    QPDFObjectHandle count = m_pdf.getRoot().getKey("/Pages").getKey("/Count");
    if (count.isInteger() && index >= count.getIntValue())
        return std::nullopt;
    if (std::optional<QPDFObjectHandle> found = descend(index)) {
        m_byIndex.emplace(index, *found);
        m_indexOf.emplace(found->getObjGen(), index);
        return found;
    }
    listAll();
    return page(index);
}

std::optional<int> QpdfPageTree::indexOf(QPDFObjectHandle pageObject)
{
    if (!pageObject.isIndirect())
        return std::nullopt;
    if (const auto it = m_indexOf.find(pageObject.getObjGen()); it != m_indexOf.end())
        return it->second;
    if (m_listed)
        return std::nullopt;
    // The climb is trusted only when the descent finds the same object there.
    if (const std::optional<int> index = climb(pageObject)) {
        std::optional<QPDFObjectHandle> there = page(*index);
        if (there && there->getObjGen() == pageObject.getObjGen())
            return index;
    }
    // Only what calls itself a page is worth listing every page for.
    if (m_listed || !pageObject.isDictionary()
        || !pageObject.getKey("/Type").isNameAndEquals("/Page"))
        return std::nullopt;
    listAll();
    return indexOf(pageObject);
}

std::optional<QPDFObjectHandle> QpdfPageTree::descend(int index)
{
    QPDFObjectHandle node = m_pdf.getRoot().getKey("/Pages");
    long long rest = index;
    for (int depth = 0; depth < maxDepth; ++depth) {
        if (!isNode(node))
            return rest == 0 && node.isDictionary() && depth > 0
                ? std::optional<QPDFObjectHandle>(node)
                : std::nullopt;
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int n = kids.getArrayNItems();
        bool found = false;
        for (int i = 0; i < n; ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            const std::optional<long long> below = pagesBelow(kid);
            if (!below)
                return std::nullopt;
            if (rest < *below) {
                node = kid;
                found = true;
                break;
            }
            rest -= *below;
        }
        if (!found)
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> QpdfPageTree::climb(QPDFObjectHandle pageObject)
{
    const QPDFObjGen root = m_pdf.getRoot().getKey("/Pages").getObjGen();
    QPDFObjectHandle node = pageObject;
    long long index = 0;
    for (int depth = 0; depth < maxDepth; ++depth) {
        if (node.getObjGen() == root)
            return index <= std::numeric_limits<int>::max() ? std::optional<int>(int(index))
                                                            : std::nullopt;
        QPDFObjectHandle parent
            = node.isDictionary() ? node.getKey("/Parent") : QPDFObjectHandle::newNull();
        if (!isNode(parent))
            return std::nullopt;
        QPDFObjectHandle kids = parent.getKey("/Kids");
        const int n = kids.getArrayNItems();
        int position = -1;
        for (int i = 0; i < n && position < 0; ++i) {
            if (kids.getArrayItem(i).getObjGen() == node.getObjGen())
                position = i;
        }
        if (position < 0)
            return std::nullopt;
        for (int i = 0; i < position; ++i) {
            const std::optional<long long> below = pagesBelow(kids.getArrayItem(i));
            if (!below)
                return std::nullopt;
            index += *below;
        }
        node = parent;
    }
    return std::nullopt;
}

void QpdfPageTree::listAll()
{
    m_listed = true;
    m_byIndex.clear();
    m_indexOf.clear();
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(m_pdf).getAllPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle object = pages[i].getObjectHandle();
        m_byIndex.emplace(int(i), object);
        m_indexOf.emplace(object.getObjGen(), int(i));
    }
}

} // namespace veloran
