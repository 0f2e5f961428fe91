// Draws a sample window in both brightnesses. With VELORAN_SCREENSHOT_DIR set, the pictures
// are written there as sample-light.png and sample-dark.png to be looked at.
#include "app/constants/application_constants.h"
#include "app/controls/app_search_field.h"
#include "app/controls/confirmation_dialog.h"
#include "app/controls/highlighted_text.h"
#include "app/controls/search_result_tile.h"
#include "app/controls/snack_message_host.h"
#include "app/controllers/theme_controller.h"
#include "app/main/my_app.h"
#include "app/navigation/navigator.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/typography.h"
#include "support/await.h"
#include "support/memory_preferences_store.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace veloran;

namespace {

// A row of glyphs, each outlined and then filled.
class IconStrip : public QWidget
{
public:
    // The lower row of glyphs ends at 44 + 28 = 72, so 80 leaves 8 pixels below it.
    explicit IconStrip(QWidget* parent) : QWidget(parent) { setMinimumHeight(80); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The code points need char32_t because 0xFFFD8 does not fit in 16 bits.
        static const char32_t glyphs[] = {0xE9B2, 0xFFFD8, 0xF854, 0xE40A, 0xE1B8, 0xF46C,
                                          0xE3EC, 0xE745, 0xE250, 0xE8B8, 0xF233, 0xEA19,
                                          0xE674, 0xE51C, 0xE402, 0xF0E2};
        QPainter painter(this);
        const AppColorScheme& s = appThemeOf(this).colorScheme;
        // A glyph is 28 wide and the step is 36, which leaves gaps of 8. The sixteenth glyph
        // starts at 8 + 15 * 36 = 548 and ends at 576, inside the window's 760 pixels.
        int x = 8;
        for (const char32_t cp : glyphs) {
            paintIconGlyph(painter, QRectF(x, 4, 28, 28), {cp}, IconFill::outlined,
                           s.onSurfaceVariant);
            paintIconGlyph(painter, QRectF(x, 44, 28, 28), {cp}, IconFill::filled, s.primary);
            x += 36;
        }
    }
};

// Has the signature MyApp takes for building its content; the configuration is not needed, so it
// stays unnamed. The page belongs to the parent and the widgets to the page, so nothing is deleted
// here.
QWidget* buildSample(QWidget* parent, const MyApp::Config&)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto* title = new QLabel("Settings", page);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, title->font()));
    layout->addWidget(title);

    // Two search fields follow: one in the middle of a search, with text, a result count and
    // callbacks for moving and stopping, and one that is still empty and has just a hint and a
    // clear callback.
    AppSearchFieldOptions options;
    options.hintText = "Search PDF";
    options.onClear = [] {};
    options.onNext = [] {};
    options.onPrevious = [] {};
    options.onStop = [] {};
    options.currentIndex = 1;
    options.resultCount = 12;
    auto* search = new AppSearchField(options, page);
    search->setText("cafe");
    layout->addWidget(search);
    AppSearchFieldOptions empty;
    empty.hintText = "Search settings";
    empty.onClear = [] {};
    layout->addWidget(new AppSearchField(empty, page));

    // The text spells the word with an accent, in capitals and plainly, while the query is plain
    // lower case, so the picture shows which spellings are highlighted.
    layout->addWidget(new HighlightedText("Café au lait, CAFÉ crème and a cafe", "cafe",
                                          TextStyle{{}, {}, {}, 16}, page));
    const AppTheme& theme = appThemeOf(parent);
    const TextStyle highlight = ApplicationConstants::searchHighlightStyle(theme.colorScheme);
    // The two tiles differ in their boolean and in their optional number, so both forms can be
    // compared in one picture.
    layout->addWidget(new SearchResultTile(
        searchSnippetSpans({"…the first page mentions the ", "café", " twice"}, highlight), [] {},
        true, searchSnippetRootStyle(), std::nullopt, page));
    layout->addWidget(new SearchResultTile(
        searchSnippetSpans({"and the ", "Cafe", " again on a later line of the text"}, highlight),
        [] {}, false, searchSnippetRootStyle(), 2, page));

    layout->addWidget(new IconStrip(page));

    auto* buttons = new QHBoxLayout;
    auto* filled = new QPushButton("Reset", page);
    filled->setProperty("buttonStyle", "filled");
    auto* text = new QPushButton("Cancel", page);
    text->setProperty("buttonStyle", "text");
    auto* outlined = new QPushButton("Open in Browser", page);
    outlined->setProperty("buttonStyle", "outlined");
    buttons->addWidget(filled);
    buttons->addWidget(text);
    buttons->addWidget(outlined);
    buttons->addStretch(1);
    // The row of buttons was created without a parent; adding it here hands it to the page's
    // layout.
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The host is a child of the page but is not added to the layout, so it takes no room from the
    // rows above.
    auto* snack = new SnackMessageHost(page);
    snack->showMessage({"General settings were reset to their default values.", "Undo", [] {},
                        60000, false});
    return page;
}

TEST(ThemeScreenshot, SampleWindowInBothBrightnesses)
{
    // Declared outside the loop because the configuration keeps a pointer to it: it has to outlive
    // both windows.
    test::MemoryPreferencesStore store;
    for (const bool dark : {false, true}) {
        MyApp::Config config;
        config.preferences = &store;
        config.initialThemeMode = dark ? ThemeMode::dark : ThemeMode::light;
        // No bus connection named "none" is opened here, so the monitor gets an unconnected one
        // and the desktop's own setting cannot change the pictures.
        MyApp app(config, {}, buildSample, nullptr,
                  std::make_unique<SystemBrightnessMonitor>(QDBusConnection("none")));
        app.resize(760, 720);
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));

        // A confirmation dialog over the page, on the right half of the picture.
        std::optional<bool> answer;
        // The continuation writes to a local variable through a reference, so the dialog must have
        // answered before the loop body ends. The wait at the bottom of the loop sees to that.
        showConfirmationDialog(app.shell(),
                               {"Reset all settings?",
                                "Every setting will go back to its default value. Dark Mode "
                                "will follow your system's appearance again.",
                                "Reset"})
            .then([&](bool value) { answer = value; });
        // Keeps the event loop running, so that the dialog can be laid out and painted before the
        // window is grabbed.
        QTest::qWait(400);

        const QImage shot = app.grab().toImage();
        const AppColorScheme& s = app.theme().colorScheme;
        // A mismatch here does not end the test, so the pictures are still written and can be
        // looked at.
        EXPECT_EQ(app.brightness(), dark ? Brightness::dark : Brightness::light);
        // The page's background shows the theme's surface at a corner (under the scrim).
        const QColor corner = shot.pixelColor(2, 2);
        // Lightness runs from 0 to 255, and the wide tolerance leaves room for the darkening
        // scrim. A surface of 250 seen as 170 passes with a difference of 80; a corner of 20 in
        // its place differs by 230 and fails.
        EXPECT_LT(qAbs(corner.lightness() - s.surface.lightness()), 150);

        // An unset variable and an empty one both give an empty array; the checks then run without
        // writing a file.
        const QByteArray dir = qgetenv("VELORAN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            const QString name = QString::fromLocal8Bit(dir) + (dark ? "/sample-dark.png"
                                                                     : "/sample-light.png");
            EXPECT_TRUE(shot.save(name));
            // Takes the dialog away for a second picture, saved under a name ending in -plain,
            // which shows the page without the scrim.
            app.navigator()->pop();
            QTest::qWait(300);
            const QString plain = QString::fromLocal8Bit(dir)
                + (dark ? "/sample-dark-plain.png" : "/sample-light-plain.png");
            EXPECT_TRUE(app.grab().toImage().save(plain));
        }
        // Closes the dialog when no pictures were asked for; after the pop above it is already
        // gone.
        app.navigator()->popUntilFirst();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    }
}

} // namespace
