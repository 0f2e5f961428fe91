#pragma once

// Helpers shared by the PDF view tests: the committed fixture, generated documents and
// waiting for worker results.

#include "pdfview/pdf_document.h"
#include "pdfview/pdf_worker.h"
#include "pdfview/qpdf_file.h"
#include "support/await.h"
#include "support/wait.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <future>
#include <map>
#include <vector>

namespace veloran::test {

inline QString fixturePdfPath()
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");
}

inline PdfDocumentRef openPdf(const QString& path)
{
    PdfOpenResult result = awaitTask(PdfDocument::open(path));
    EXPECT_TRUE(result.document) << result.error.toStdString();
    return result.document;
}

// The file parsed with qpdf as a document's open parses it; throws where that open refuses it.
inline std::shared_ptr<QpdfFile> parseQpdfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    return QpdfFile::parse(file.handle(), QFile::encodeName(path).toStdString());
}

// Writes bytes to a file in `dir` and returns its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// A document of `sizes.size()` empty pages of those sizes (points) in a page tree of nodes
// of `fanOut` kids, with an outline entry and a link on page 1 that both lead to the top of
// page index `target`. A real manual's tree is nested like this, and its pages differ.
inline std::string buildPageTreePdf(
    const std::vector<QSizeF>& sizes, int target, size_t fanOut = 10)
{
    using pdf_fixtures::PdfBuilder;
    const auto num = [](double v) { return std::to_string(int(v)); };
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int content = pdf.add(PdfBuilder::stream("", "0 0 m"));
    std::vector<int> pages;
    for (size_t i = 0; i < sizes.size(); ++i)
        pages.push_back(pdf.reserve());
    std::map<int, int> parentOf;
    std::map<int, std::pair<std::string, int>> nodes; // node → (kids, count)
    std::map<int, int> countOf;
    for (int page : pages)
        countOf[page] = 1;
    std::vector<int> level = pages;
    do {
        std::vector<int> up;
        for (size_t i = 0; i < level.size(); i += fanOut) {
            const int node = pdf.reserve();
            std::string kids;
            int count = 0;
            for (size_t k = i; k < std::min(level.size(), i + fanOut); ++k) {
                kids += PdfBuilder::ref(level[k]) + " ";
                parentOf[level[k]] = node;
                count += countOf[level[k]];
            }
            countOf[node] = count;
            nodes[node] = {kids, count};
            up.push_back(node);
        }
        level = up;
    } while (level.size() > 1);
    const int root = level.front();
    for (const auto& [node, kidsAndCount] : nodes) {
        const auto parent = parentOf.find(node);
        pdf.set(node,
            "<< /Type /Pages /Kids [" + kidsAndCount.first + "] /Count "
                + std::to_string(kidsAndCount.second)
                + (parent == parentOf.end() ? "" : " /Parent " + PdfBuilder::ref(parent->second))
                + " >>");
    }
    const std::string dest = "[" + PdfBuilder::ref(pages[size_t(target)]) + " /XYZ 0 "
        + num(sizes[size_t(target)].height()) + " null]";
    const int link = pdf.add(
        "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Border [0 0 0] /Dest " + dest + " >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string page = "<< /Type /Page /Parent " + PdfBuilder::ref(parentOf[pages[i]])
            + " /MediaBox [0 0 " + num(sizes[i].width()) + " " + num(sizes[i].height())
            + "] /Resources << >> /Contents " + PdfBuilder::ref(content);
        if (i == 0)
            page += " /Annots [" + PdfBuilder::ref(link) + "]";
        pdf.set(pages[i], page + " >>");
    }
    const int outlines = pdf.reserve();
    const int item = pdf.add(
        "<< /Title (Target) /Parent " + PdfBuilder::ref(outlines) + " /Dest " + dest + " >>");
    pdf.set(outlines,
        "<< /Type /Outlines /First " + PdfBuilder::ref(item) + " /Last " + PdfBuilder::ref(item)
            + " /Count 1 >>");
    pdf.set(catalog,
        "<< /Type /Catalog /Pages " + PdfBuilder::ref(root) + " /Outlines "
            + PdfBuilder::ref(outlines) + " >>");
    return pdf.finish(catalog);
}

// Renders a whole page at one device pixel per point through the worker, as a viewer does.
inline QImage renderWholePage(const PdfDocumentRef& document, int pageIndex)
{
    PdfRenderRequest request;
    request.document = document;
    request.pageIndex = pageIndex;
    request.fullSize = document->pageSize(pageIndex).toSize();
    return awaitTask(PdfWorker::instance().renderImage(request));
}

// Completes once every job given to the PDF worker before it has run and delivered its
// result: a job of the lowest priority is taken last and answered after the others.
// The worker counts a job as running until just after its result is posted, so the drain
// also waits for that count to reach zero: callers read pendingCount() right after it.
inline void drainPdfWorker()
{
    bool drained = false;
    QCoro::Task<int> drain
        = PdfWorker::instance().run<int>(PdfWorkPriority::thumbnail, [] { return 0; });
    auto noted = drain.then([&drained](int) { drained = true; });
    EXPECT_TRUE(
        waitFor([&] { return drained && PdfWorker::instance().pendingCount() == 0; }, waitLimitMs))
        << "the worker is stuck";
}

// Holds the PDF worker from the moment a job of `priority` reaches it until release() (or
// the gate's end): work queued behind it waits, work that needs no worker goes on.
class PdfWorkerGate
{
public:
    explicit PdfWorkerGate(PdfWorkPriority priority)
    {
        PdfWorker::instance().runDetached(
            priority, [opened = m_opened.get_future().share()] { opened.wait(); });
    }
    ~PdfWorkerGate() { release(); }
    PdfWorkerGate(const PdfWorkerGate&) = delete;
    PdfWorkerGate& operator=(const PdfWorkerGate&) = delete;
    void release()
    {
        if (!m_released)
            m_opened.set_value();
        m_released = true;
    }

private:
    std::promise<void> m_opened;
    bool m_released = false;
};

inline QColor pixelAt(const QImage& image, QPointF logical)
{
    const qreal dpr = image.devicePixelRatio();
    return QColor(image.pixel((logical * dpr).toPoint()));
}

// The message of the exception a task ends with, or empty when it completes.
template<class T> QCoro::Task<QString> errorOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// The outline with every entry's destination read, as following each entry finds it.
inline QList<PdfOutlineNode> followedOutline(
    const PdfDocumentRef& document, QList<PdfOutlineNode> nodes)
{
    for (PdfOutlineNode& node : nodes) {
        if (node.entry) {
            EXPECT_FALSE(node.dest) << node.title.toStdString();
            node.dest = awaitTask(document->outlineDest(*node.entry));
            node.entry.reset();
        }
        node.children = followedOutline(document, std::move(node.children));
    }
    return nodes;
}

} // namespace veloran::test
