// The start of every libFuzzer program: the application object the libraries expect, once.

#include <QGuiApplication>
#include <QtGlobal>

namespace {
void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings about bad input are expected by the thousand; a fatal message still ends the run.
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    static QGuiApplication app(*argc, *argv);
    return 0;
}
