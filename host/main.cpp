#include <QApplication>

int main(int argc, char** argv)
{
    // The web engine inside the application library needs shared GL contexts before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return 0;
}
