#pragma once

#include "engine/app_entry.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "engine/widgets/engine_widgets_export.h"

#include <QLibrary>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;

namespace veloran {

// The main window's content: it owns both ends of the messenger and the plug-in registry,
// loads the application library and runs its entry on the event loop with `rootWidget()`
// as the slot the application fills. A library that cannot be loaded leaves the view
// showing a plain message; the process keeps running.
class VELORAN_ENGINE_WIDGETS_EXPORT EngineView : public QWidget
{
    Q_OBJECT
public:
    enum class State { NotStarted, Starting, Running, Failed };

    explicit EngineView(QWidget* parent = nullptr);
    ~EngineView() override;

    // libApp.so beside the executable.
    static QString defaultLibraryPath();

    const QString& libraryPath() const { return m_libraryPath; }
    // Takes effect on the next start(); the default is defaultLibraryPath().
    void setLibraryPath(const QString& path) { m_libraryPath = path; }

    BinaryMessenger* messenger() const { return m_hostMessenger.get(); } // the host's end
    BinaryMessenger* appMessenger() const { return m_appMessenger.get(); }
    PluginRegistry& registry() { return m_registry; }
    QWidget* rootWidget() const { return m_root; }

    State state() const { return m_state; }
    const QString& errorText() const { return m_errorText; }

    // Loads the library now and queues the call of its entry. Only the first call acts.
    void start();

signals:
    // The entry has been called.
    void started();
    void failed(const QString& error);

private:
    void runEntry(AppEntryFunction entry);
    void fail(const QString& error);

    std::unique_ptr<BinaryMessenger> m_hostMessenger;
    std::unique_ptr<BinaryMessenger> m_appMessenger;
    PluginRegistry m_registry;
    EngineContext m_context;
    QLibrary m_library; // never unloaded: the application's code runs until the process ends
    QString m_libraryPath;
    QWidget* m_root = nullptr;
    QLabel* m_message = nullptr;
    State m_state = State::NotStarted;
    QString m_errorText;
};

} // namespace veloran
