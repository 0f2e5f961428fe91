// The magnifying glass over a document as the Resources hub shows it, beside poppler's
// pdftoppm rendering the same region once:
//   a lens move until the lens shows the sharp image of its new place  vs  pdftoppm -x -y -W -H
//                                                                           at the lens's scale
// The document is open and laid out before timing starts. Needs poppler-utils for the
// comparison row. Run with
//   --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.

#include "app/documents/pdf_document_config.h"
#include "app/magnifier/widgets/magnifying_glass.h"
#include "app/magnifier/widgets/magnifying_glass_overlay.h"
#include "app/magnifier/widgets/magnifying_glass_scope.h"
#include "app/magnifier/widgets/pdf_magnifier_content.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "app/reader/widgets/embedded_pdf_view_page.h"
#include "app/reader/widgets/pdf_viewer_visibility_scope.h"
#include "pdfview/pdf_viewer_controller.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

using namespace veloran;

struct Document
{
    QTemporaryDir dir;
    QString path = dir.filePath("brindlebook.pdf");
    Document()
    {
        const std::string bytes = pdf_fixtures::buildLargePdf(20);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.data(), qint64(bytes.size()));
    }
};

Document& document()
{
    static Document d;
    return d;
}

// The document's page in its panel, with the glass over the panel.
struct LensOverPage
{
    QWidget window;
    QWidget* panel = new QWidget(&window);
    EmbeddedPdfViewPage* page = nullptr;
    MagnifyingGlassAreaKey key;
    std::unique_ptr<MagnifyingGlassOverlay> overlay;

    explicit LensOverPage(PdfViewerControllerHolding* holder)
    {
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        new PdfViewerVisibilityScope(panel, true);
        page = new EmbeddedPdfViewPage(
            document().path, PdfDocumentConfig::handbook(), holder, {}, panel);
        panelLayout->addWidget(page);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        (void)QTest::qWaitFor([&] { return holder->controller()->isReady(); }, 30000);
        key.bind(panel);
        overlay = std::make_unique<MagnifyingGlassOverlay>(
            &window, 0, &key,
            [holder](QWidget* parent, const MagnifyingGlassContentParameters& parameters) {
                return pdfMagnifierContent(holder, parent, parameters);
            },
            nullptr);
    }

    MagnifyingGlass* glass() const { return overlay->glass(); }
    PdfMagnifierContent* content() const
    {
        return qobject_cast<PdfMagnifierContent*>(glass()->content());
    }

    // A drag inside the lens by `delta`, as the user moves the glass.
    void move(QPointF delta)
    {
        MagnifyingGlass* g = glass();
        const QPointF start = g->mapFromParent(g->layout().lensCenter);
        const auto send
            = [g](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
                  QMouseEvent event(type, at, g->mapToGlobal(at), button, buttons, {});
                  QApplication::sendEvent(g, &event);
              };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + delta, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton);
    }

    // Runs the event loop until the lens has its tiles for where it is (benchmark driver only:
    // QTest::qWaitFor would sleep 10 ms between checks).
    void settle()
    {
        QEventLoop loop;
        QObject::connect(content(), &PdfMagnifierContent::tilesReplaced, &loop, [&] {
            if (!content()->isRendering() || content()->tiles().size() > 0)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

PdfMagnifierTile g_tile; // the last tile the lens showed, for pdftoppm's region
double g_scale = 0;

void BM_LensMoveUntilSharp(benchmark::State& state)
{
    SharedPdfViewerControllerHolder& holder = handbookPdfViewerControllerHolder();
    LensOverPage lens(&holder);
    lens.settle();
    // Sideways across the first page, back and forth, so each move needs a new tile.
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ % 2 == 0) ? 60 : -60;
        lens.move(QPointF(dx, 0));
        lens.settle();
    }
    if (!lens.content()->tiles().isEmpty())
        g_tile = lens.content()->tiles().front().tile;
    g_scale = holder.controller()->zoom() * lens.glass()->magnification()
        * lens.content()->devicePixelRatioF();
    state.counters["tile_width"] = g_tile.width;
    state.counters["tile_height"] = g_tile.height;
    state.counters["tiles_rendered"] = lens.content()->renderedTileCount();
}

void BM_PdftoppmLensRegion(benchmark::State& state)
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) {
        state.SkipWithError("pdftoppm not installed (poppler-utils)");
        return;
    }
    if (g_scale <= 0 || g_tile.width <= 0) {
        state.SkipWithError("run after BM_LensMoveUntilSharp");
        return;
    }
    // The same page region at the same scale: points × scale pixels, i.e. 72 × scale dpi.
    const QString dpi = QString::number(72 * g_scale / 1.0, 'f', 3);
    const QString page = QString::number(g_tile.pageIndex + 1);
    QTemporaryDir out;
    for (auto _ : state) {
        QProcess p;
        p.start("pdftoppm",
            {"-f", page, "-l", page, "-r", dpi, "-x", QString::number(g_tile.x), "-y",
                QString::number(g_tile.y), "-W", QString::number(g_tile.width), "-H",
                QString::number(g_tile.height), document().path, out.filePath("p")});
        p.waitForFinished(60000);
    }
}

BENCHMARK(BM_LensMoveUntilSharp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdftoppmLensRegion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
