#pragma once

// The built `veloran` program run as a process of its own on an X server of its own, with a
// small window manager, driven with synthetic keys and clicks (xdotool) and looked at through
// the server's frame buffer.

#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace veloran::test {

// An X server of its own with a small window manager on it, which gives a new window the
// keyboard focus as a desktop does; without one, synthetic keys reach no window. The server
// keeps its screen in a file, which `screenshot` reads.
class PrivateDisplay
{
public:
    // Without a window manager the program's window is a child of the root window itself, so
    // that a watcher of the root sees its own placement and mapping.
    explicit PrivateDisplay(bool withWindowManager = true)
    {
        m_server.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-fbdir"), m_frameBufferDir.path()});
        if (!m_server.waitForStarted(5000) || !m_server.waitForReadyRead(10000))
            return;
        const QString name
            = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name);
        if (!withWindowManager) {
            m_name = name;
            return;
        }
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted(5000))
            return;
        // Ready once it answers for the desktop it manages.
        const bool managing = test::waitFor(
            [&] {
                QProcess query;
                query.setProcessEnvironment(environment);
                query.start(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")});
                return query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit
                    && query.exitCode() == 0;
            },
            test::waitLimitMs);
        if (managing)
            m_name = name;
    }
    ~PrivateDisplay()
    {
        for (QProcess* process : {&m_windowManager, &m_server}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
    // Empty when the server or its window manager did not start.
    const QString& name() const { return m_name; }

    // What the screen shows in `area` (screen coordinates) now; null when unreadable. The
    // server keeps the screen as an XWD image of 32-bit pixels.
    QImage screenshot(const QRect& area) const
    {
        QFile file(m_frameBufferDir.filePath(QStringLiteral("Xvfb_screen0")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        const auto field = [&](int index) {
            return bytes.size() >= (index + 1) * 4
                ? qFromBigEndian<quint32>(bytes.constData() + index * 4)
                : 0u;
        };
        const quint32 headerSize = field(0);
        const int width = int(field(4));
        const int height = int(field(5));
        const quint32 bitsPerPixel = field(11);
        const quint32 bytesPerLine = field(12);
        const quint32 colours = field(19);
        const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
        if (bitsPerPixel != 32 || start + qsizetype(bytesPerLine) * height > bytes.size())
            return {};
        const QImage screen(reinterpret_cast<const uchar*>(bytes.constData() + start), width,
            height, qsizetype(bytesPerLine), QImage::Format_RGB32);
        return screen.copy(area);
    }

private:
    QTemporaryDir m_frameBufferDir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};

// Whether one of the process's children is the web engine's helper.
inline bool hasWebEngineHelper(qint64 pid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(status.readAll());
        const qint64 parent
            = text.section(QStringLiteral("PPid:"), 1).section('\n', 0, 0).trimmed().toLongLong();
        if (parent == pid && text.startsWith("Name:\tQtWebEngineProc"))
            return true;
    }
    return false;
}

// The built program, started with its folders in `home` on `display`.
class Program
{
public:
    // `startNow` false: started by start(), once a watcher listens.
    Program(const QString& display, const QString& home, bool startNow = true)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("DISPLAY", display);
        m_environment.insert("HOME", home);
        m_environment.insert("XDG_CONFIG_HOME", home + "/config");
        m_environment.insert("XDG_DATA_HOME", home + "/data");
        m_environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        m_environment.remove("QT_QPA_PLATFORM");
        m_process.setProcessEnvironment(m_environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (startNow)
            start();
    }
    ~Program()
    {
        for (QProcess* process : {&m_process, &m_watcher}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void start() { m_process.start(QCoreApplication::applicationDirPath() + "/veloran", {}); }

    // Runs `program` on the program's display, started now and left running; stopped with the
    // program.
    QProcess& watch(const QString& program, const QStringList& arguments)
    {
        m_watcher.setProcessEnvironment(m_environment);
        m_watcher.start(program, arguments);
        return m_watcher;
    }

    // Runs xdotool on the program's display; its output.
    QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start("xdotool", arguments);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The program's visible window, or empty.
    QString visibleWindow()
    {
        return xdotool({"search", "--onlyvisible", "--name", "^Veloran$"}).section('\n', 0, 0);
    }

    // Where the window's content lies on the screen.
    QRect geometry(const QString& window)
    {
        QRect area;
        for (const QString& line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
            const int value = line.section('=', 1).toInt();
            if (line.startsWith("X="))
                area.moveLeft(value);
            else if (line.startsWith("Y="))
                area.moveTop(value);
            else if (line.startsWith("WIDTH="))
                area.setWidth(value);
            else if (line.startsWith("HEIGHT="))
                area.setHeight(value);
        }
        return area;
    }

    QProcess& process() { return m_process; }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
    QProcess m_watcher;
};

} // namespace veloran::test
