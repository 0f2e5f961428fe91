#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/magnifier/pdf_magnifier_tiles.h"
#include "app/magnifier/widgets/magnifying_glass_content.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PdfImageCache;
class PdfViewerControllerHolding;
class PdfViewerMagnifierSource;

// The lens over a document: the pages under the lens rendered again at the lens's resolution
// (viewer zoom × magnification × device pixel ratio), one tile per page, with the links
// tinted and the search matches on top. The plain magnifier shows underneath wherever tiles
// are missing (rendering, or a page that failed).
//
// One render pass runs at a time; requests during a pass make it repeat once, requests in one
// turn of the event loop make one pass. A tile whose description is unchanged keeps its image.
// A pass that comes back after the content was closed, its holder replaced or the document
// changed touches nothing. Tile images are charged to the viewer's shared image budget.
class VELORAN_APP_EXPORT PdfMagnifierContent : public MagnifyingGlassContent
{
    Q_OBJECT

public:
    using SourceFactory
        = std::function<std::unique_ptr<PdfViewerMagnifierSource>(PdfViewerControllerHolding*)>;

    PdfMagnifierContent(PdfViewerControllerHolding* holder, QColor linkColor,
        const MagnifyingGlassContentParameters& parameters, QWidget* parent = nullptr,
        SourceFactory sourceFactory = {});
    ~PdfMagnifierContent() override;

    void setParameters(const MagnifyingGlassContentParameters& parameters) override;
    void setLinkColor(QColor linkColor);

    struct ShownTile
    {
        PdfMagnifierTile tile;
        QRectF rect; // document coordinates
        QImage image;
        quint64 documentId = 0;
    };
    const QList<ShownTile>& tiles() const { return m_tiles; }
    const MagnifyingGlassContentParameters& parameters() const { return m_parameters; }
    PdfViewerMagnifierSource* source() const { return m_source.get(); }
    bool isRendering() const { return m_rendering; }
    // Render passes started (diagnostics and tests).
    int passCount() const { return m_passCount; }
    // Tiles asked of the PDF worker so far (diagnostics and tests).
    int renderedTileCount() const { return m_renderedTileCount; }
    // Bytes of the tiles shown now.
    qint64 tileBytes() const;

signals:
    // A pass has put its tiles in place.
    void tilesReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    static QCoro::Task<> renderPass(QPointer<PdfMagnifierContent> self);
    void scheduleRender();
    void startRenderPass();
    void replaceTiles(QList<ShownTile> tiles);
    void attachSource();
    void releaseSource();
    void readDevicePixelRatio();
    // The source square in document coordinates; none while the viewer is not ready.
    std::optional<QRectF> sourceDocumentRect() const;
    // A document rectangle in the lens box; none while the viewer is not ready.
    std::optional<QRectF> lensRectOf(const QRectF& documentRect) const;

    QPointer<PdfViewerControllerHolding> m_holder;
    QColor m_linkColor;
    MagnifyingGlassContentParameters m_parameters;
    SourceFactory m_sourceFactory;
    std::unique_ptr<PdfViewerMagnifierSource> m_source;
    quint64 m_sourceGeneration = 0;
    QList<ShownTile> m_tiles;
    std::unique_ptr<PdfImageCache> m_budgetEntry;
    qreal m_devicePixelRatio = 1;
    bool m_rendering = false;
    bool m_renderAgain = false;
    CoalescedCall m_renderCall {this, [this] { startRenderPass(); }};
    bool m_disposed = false;
    int m_passCount = 0;
    int m_renderedTileCount = 0;
};

// The builder of the document lens for a holder: links tinted with the document link colour
// of the theme in force, following every theme change.
VELORAN_APP_EXPORT MagnifyingGlassContent* pdfMagnifierContent(PdfViewerControllerHolding* holder,
    QWidget* parent, const MagnifyingGlassContentParameters& parameters);

} // namespace veloran
