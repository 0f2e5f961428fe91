#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Holds a test file to the tier ctest runs it in (VELORAN_TEST_TIER, set from its label in
// tests/CMakeLists.txt): a unit test shows no widget, and neither a unit nor a widget test shows
// a web page, so `ctest -L unit` and `ctest -L widget` never need what the tiers above need. A
// file that outgrows its label fails here, naming what it showed, instead of slowing its tier.
class TestTierGuard : public QObject
{
public:
    explicit TestTierGuard(QByteArray tier)
        : m_tier(std::move(tier))
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        const bool webPage = watched->inherits("QWebEngineView");
        const bool allowed = m_tier == "unit" ? false : m_tier == "widget" ? !webPage : true;
        const QByteArray className = watched->metaObject()->className();
        if (!allowed && !m_reported.contains(className)) {
            m_reported.insert(className);
            ADD_FAILURE() << "a test labelled '" << m_tier.constData() << "' showed a "
                          << className.constData() << "; give its file the label '"
                          << (webPage ? "web" : "widget") << "' in tests/CMakeLists.txt";
        }
        return false;
    }

private:
    QByteArray m_tier;
    QSet<QByteArray> m_reported;
};

} // namespace

int main(int argc, char** argv)
{
    // Test discovery and CI may run without a display; widgets then render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    TestTierGuard tierGuard(qgetenv("VELORAN_TEST_TIER"));
    if (!qEnvironmentVariableIsEmpty("VELORAN_TEST_TIER"))
        app.installEventFilter(&tierGuard);
    return RUN_ALL_TESTS();
}
