#include "support/test_environment.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Holds a widget test to its tier (VELORAN_TEST_TIER, set from its file name in
// tests/CMakeLists.txt): it shows no web page, so `ctest -L widget` never needs what the tiers
// above need. A file that outgrows its name fails here, naming what it showed, instead of slowing
// its tier. (A unit test cannot show a widget at all: it is built without them.)
class WidgetTierGuard : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->inherits("QWebEngineView"))
            return false;
        const QByteArray className = watched->metaObject()->className();
        if (!m_reported.contains(className)) {
            m_reported.insert(className);
            ADD_FAILURE() << "a widget test showed a " << className.constData()
                          << "; name its file *_web_test.cpp to move it to the tier 'web'";
        }
        return false;
    }

private:
    QSet<QByteArray> m_reported;
};

} // namespace

int main(int argc, char** argv)
{
    veloran::test::prepareTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    WidgetTierGuard tierGuard;
    if (qgetenv("VELORAN_TEST_TIER") == "widget")
        app.installEventFilter(&tierGuard);
    return RUN_ALL_TESTS();
}
