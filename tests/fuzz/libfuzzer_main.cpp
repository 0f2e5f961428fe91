// The start of every libFuzzer program: the application object the libraries expect, once.

#include <QGuiApplication>
#include <QtGlobal>
#include <cstdlib>
#include <utility>

namespace {
void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings about bad input are expected by the thousand; a fatal message still ends the run.
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}

QGuiApplication* s_application = nullptr;

// The program's end: its application object goes before the process's static objects, taking
// the threads it owns (the PDF worker) and the pool's (which it waits for) with it. Left to the
// static teardown, those threads would run on into objects already gone.
void endLikeTheProgram()
{
    delete std::exchange(s_application, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    s_application = new QGuiApplication(*argc, *argv);
    std::atexit(endLikeTheProgram);
    return 0;
}
