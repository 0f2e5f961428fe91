#pragma once

#include "app/app_core_export.h"
#include "app/documents/pdf_document_config.h"
#include "app/reader/follow_pdf_link.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace veloran {

class PdfViewerController;
class PdfViewerControllerHolding;

// One document file as the PDF page shows it, without widgets: opens the file in the
// document's run-long controller (or takes over what the controller already shows of that
// file, when the page is built again), publishes the loaded document through the holder, and
// once the viewer is ready a text searcher and the outline; withdraws all three when the
// controller's document goes. A file that cannot be opened is logged and reported, and the
// session stays failed. GUI thread only.
class VELORAN_APP_CORE_EXPORT PdfDocumentSession : public QObject
{
    Q_OBJECT

public:
    enum class State { loading, shown, failed };
    Q_ENUM(State)

    // `holder` outlives the session. `log` writes outline failures (empty: not logged).
    PdfDocumentSession(QString filePath, PdfDocumentConfig config,
        PdfViewerControllerHolding* holder, PdfPageLogFunction log = {}, QObject* parent = nullptr);
    ~PdfDocumentSession() override;

    // Opens the file, or takes over the controller's document when it is this file. Once.
    void start();

    const QString& filePath() const { return m_filePath; }
    const PdfDocumentConfig& config() const { return m_config; }
    PdfViewerControllerHolding* holder() const { return m_holder; }
    State state() const { return m_state; }

signals:
    void stateChanged(veloran::PdfDocumentSession::State state);
    // While loading: bytes read so far, of the file's size when known.
    void loadProgress(qint64 bytesLoaded, std::optional<qint64> totalBytes);

private:
    void setState(State state);
    void handleLoadFinished(bool ok);
    void handleReady(bool ready);
    void handleDocumentChanged();

    QString m_filePath;
    PdfDocumentConfig m_config;
    QPointer<PdfViewerControllerHolding> m_holder;
    QPointer<PdfViewerController> m_controller;
    PdfPageLogFunction m_log;
    State m_state = State::loading;
    bool m_started = false;
    quint64 m_publishedDocumentId = 0; // the document whose searcher and outline are out
};

} // namespace veloran
