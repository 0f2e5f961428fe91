/*
 * Hosts the application library inside a widget. The constructor creates the messenger pair and
 * fills the context; start() then loads the library and queues runEntry(), which hands that
 * context to the application. Each loading problem goes to fail() instead, which replaces the root
 * widget with a message. m_state moves from NotStarted to Starting and then to Running or Failed,
 * and never returns.
 */
#include "engine/widgets/engine_view.h"

#include "engine/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

namespace veloran {

EngineView::EngineView(QWidget* parent)
    : QWidget(parent)
    , m_libraryPath(defaultLibraryPath())
{
    auto pair = BinaryMessenger::createPair();
    m_hostMessenger = std::move(pair.first);
    m_appMessenger = std::move(pair.second);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("engineRoot"));
    layout->addWidget(m_root);

    // The context holds plain pointers to what this view owns, so the application may use them
    // only while the view lives.
    m_context.messenger = m_appMessenger.get();
    m_context.registry = &m_registry;
    m_context.root = m_root;
}

EngineView::~EngineView() = default;

QString EngineView::defaultLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

void EngineView::start()
{
    if (m_state != State::NotStarted)
        return;
    // Set before any loading step, so a later start() returns at once, even after a failure.
    m_state = State::Starting;

    if (!QFileInfo::exists(m_libraryPath)) {
        fail(QStringLiteral("The file does not exist."));
        return;
    }
    m_library.setFileName(m_libraryPath);
    if (!m_library.load()) {
        fail(m_library.errorString());
        return;
    }
    const auto entry = reinterpret_cast<AppEntryFunction>(m_library.resolve(appEntrySymbol));
    if (!entry) {
        fail(QStringLiteral("The library does not export %1.").arg(QLatin1String(appEntrySymbol)));
        return;
    }
    // The entry runs from the event loop, after the host has finished its own start-up.
    QMetaObject::invokeMethod(
        this, [this, entry] { runEntry(entry); }, Qt::QueuedConnection);
}

// Queued with this view as its context object, so the call is dropped if the view is destroyed
// first.
void EngineView::runEntry(AppEntryFunction entry)
{
    m_state = State::Running;
    // The entry may delete the view; the guarded pointer then turns null and started() is not
    // emitted.
    QPointer<EngineView> self(this);
    try {
        entry(&m_context);
    } catch (...) {
        // An exception must not travel on into Qt's event loop. It is reported, the state stays
        // Running and started() still follows.
        reportUncaughtError(describeException(std::current_exception()));
    }
    if (self)
        emit started();
}

void EngineView::fail(const QString& error)
{
    m_state = State::Failed;
    m_errorText = error;
    std::fprintf(stderr, "Veloran: could not load the application library %s: %s\n",
        qUtf8Printable(QDir::toNativeSeparators(m_libraryPath)), qUtf8Printable(error));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("engineLoadFailure"));
    // Keeps markup characters in the error text from being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setText(
        QStringLiteral("Veloran could not load its application library.\n\n") + error);
    m_root->hide();
    layout()->addWidget(m_message);
    emit failed(error);
}

} // namespace veloran
