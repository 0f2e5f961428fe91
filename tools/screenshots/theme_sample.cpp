// The theme's sample window: the shared controls (search fields, highlighted text, result
// tiles, icons, buttons, a snack message) and the standard ones, under a confirmation dialog,
// and without it.

#include "tools/screenshots/theme_sample.h"

#include "app/shell/widgets/my_app.h"
#include "app/theme/application_constants.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/system_brightness_monitor.h"
#include "app/theme/typography.h"
#include "app/widgets/app_search_field.h"
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/highlighted_text.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/navigator.h"
#include "app/widgets/search_result_tile.h"
#include "app/widgets/snack_message_host.h"
#include "platform/json_file_preferences_store.h"
#include "tools/screenshots/settled_grab.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

namespace veloran::screenshots {

namespace {

// A row of glyphs, each outlined and then filled.
class IconStrip : public QWidget
{
public:
    explicit IconStrip(QWidget* parent)
        : QWidget(parent)
    {
        // The lower row starts at 44 and is 28 high, so it ends at 72 and leaves 8 pixels below. A
        // lower minimum could let the layout cut off the filled glyphs.
        setMinimumHeight(80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // One code point lies above 0xFFFF, so the table needs a 32-bit character type. Sixteen
        // glyphs at a step of 36 reach from 8 to 576 pixels; a longer table needs a wider window.
        static const char32_t glyphs[] = {0xE9B2, 0xFFFD8, 0xF854, 0xE40A, 0xE1B8, 0xF46C, 0xE3EC,
            0xE745, 0xE250, 0xE8B8, 0xF233, 0xEA19, 0xE674, 0xE51C, 0xE402, 0xF0E2};
        QPainter painter(this);
        // Read at each paint rather than stored, so a repaint after a theme change uses the new
        // colours.
        const AppColorScheme& s = appThemeOf(this).colorScheme;
        int x = 8;
        for (const char32_t cp : glyphs) {
            paintIconGlyph(
                painter, QRectF(x, 4, 28, 28), {cp}, IconFill::outlined, s.onSurfaceVariant);
            paintIconGlyph(painter, QRectF(x, 44, 28, 28), {cp}, IconFill::filled, s.primary);
            // The glyph's 28 pixels and a gap of 8.
            x += 36;
        }
    }
};

// The toolkit's standard controls, as the screens use them.
void addStandardControls(QWidget* page, QVBoxLayout* layout)
{
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    auto* combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("sampleComboBox"));
    combo->addItems({QStringLiteral("Single Page"), QStringLiteral("Double Page"),
        QStringLiteral("Horizontal")});
    fields->addWidget(combo);
    auto* line = new QLineEdit(QStringLiteral("Line edit"), page);
    line->setObjectName(QStringLiteral("sampleLineEdit"));
    fields->addWidget(line);
    auto* spin = new QSpinBox(page);
    spin->setObjectName(QStringLiteral("sampleSpinBox"));
    spin->setRange(1, 400);
    spin->setValue(120);
    fields->addWidget(spin);
    auto* plain = new QPushButton(QStringLiteral("Shortcuts…"), page);
    plain->setObjectName(QStringLiteral("samplePlainButton"));
    fields->addWidget(plain);
    auto* disabled = new QPushButton(QStringLiteral("Disabled"), page);
    disabled->setObjectName(QStringLiteral("sampleDisabledButton"));
    disabled->setEnabled(false);
    fields->addWidget(disabled);
    fields->addStretch(1);
    layout->addLayout(fields);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(12);
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("sampleList"));
    // Forty rows do not fit into the fixed height of 110 set below, which is what brings up the
    // scroll bar. The texts run from "Result 1 on page 3" to "Result 40 on page 120".
    for (int i = 1; i <= 40; ++i)
        list->addItem(QStringLiteral("Result %1 on page %2").arg(i).arg(i * 3));
    // Rows count from 0, so this selects "Result 2 on page 6" and puts a selected row into the
    // picture.
    list->setCurrentRow(1);
    list->setFixedSize(260, 110);
    lists->addWidget(list);
    auto* progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("sampleProgress"));
    // The bar keeps its default range of 0 to 100, so 40 fills two fifths of it.
    progress->setValue(40);
    progress->setTextVisible(false);
    progress->setFixedSize(120, 4);
    lists->addWidget(progress, 0, Qt::AlignVCenter);
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("sampleTabs"));
    tabs->addTab(new QLabel(QStringLiteral("The license text"), tabs), QStringLiteral("License"));
    tabs->addTab(new QLabel(QStringLiteral("The libraries"), tabs), QStringLiteral("Libraries"));
    tabs->setFixedSize(240, 110);
    lists->addWidget(tabs);
    lists->addStretch(1);
    layout->addLayout(lists);
}

} // namespace

// The configuration stays unnamed because the page needs nothing from it; it is in the signature
// because MyApp passes it to its shell builder. The page belongs to the parent, and the widgets
// made here belong to the page.
QWidget* buildThemeSample(QWidget* parent, const MyApp::Config&)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    auto* title = new QLabel("Settings", page);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, title->font()));
    layout->addWidget(title);

    // This field is shown in the middle of a search, with text, a result position and its three
    // buttons; the second one below stays empty, so its hint can be seen.
    AppSearchFieldOptions options;
    options.hintText = "Search PDF";
    options.previousButton = true;
    options.nextButton = true;
    options.stopButton = true;
    options.currentIndex = 1;
    options.resultCount = 12;
    auto* search = new AppSearchField(options, page);
    search->setText("cafe");
    layout->addWidget(search);
    AppSearchFieldOptions empty;
    empty.hintText = "Search settings";
    layout->addWidget(new AppSearchField(empty, page));

    // The text has the word with an accent, in capitals and plain, so the picture shows which
    // spellings the query "cafe" highlights.
    layout->addWidget(new HighlightedText(
        "Café au lait, CAFÉ crème and a cafe", "cafe", TextStyle {{}, {}, {}, 16}, page));
    const AppTheme& theme = appThemeOf(parent);
    // Worked out once, while the page is built, so the tiles keep the highlight of the theme in
    // force at that moment. takeThemeSamples builds a new application for each brightness, which
    // gives each its own.
    const TextStyle highlight = ApplicationConstants::searchHighlightStyle(theme.colorScheme);
    layout->addWidget(new SearchResultTile(
        searchSnippetSpans({"…the first page mentions the ", "café", " twice"}, highlight), true,
        searchSnippetRootStyle(), std::nullopt, page));
    layout->addWidget(new SearchResultTile(
        searchSnippetSpans({"and the ", "Cafe", " again on a later line of the text"}, highlight),
        false, searchSnippetRootStyle(), 2, page));

    layout->addWidget(new IconStrip(page));

    auto* buttons = new QHBoxLayout;
    auto* filled = new QPushButton("Reset", page);
    // The three buttons are of the same class and differ only in this dynamic property, which is
    // set before they are first shown.
    filled->setProperty("buttonStyle", "filled");
    auto* text = new QPushButton("Cancel", page);
    text->setProperty("buttonStyle", "text");
    auto* outlined = new QPushButton("Open in Browser", page);
    outlined->setProperty("buttonStyle", "outlined");
    buttons->addWidget(filled);
    buttons->addWidget(text);
    buttons->addWidget(outlined);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    addStandardControls(page, layout);
    // Takes up the spare height, so the controls stay together at the top instead of spreading
    // over the page.
    layout->addStretch(1);

    // The host is a child of the page but is not added to the layout, so the message takes no row
    // away from the controls.
    auto* snack = new SnackMessageHost(page);
    snack->showMessage(
        {"General settings were reset to their default values.", "Undo", [] {}, 60000, false});
    return page;
}

int takeThemeSamples(const QString& folder, const std::function<void(const QString&)>& say)
{
    int failures = 0;
    // Takes a finished image, because each pass has a window of its own. It captures the counter
    // by reference, so a failed write counts in the result.
    const auto save = [&](const QImage& image, const QString& name) {
        const QString path = folder + '/' + name;
        if (image.save(path)) {
            say(path);
        } else {
            say(QStringLiteral("take-screenshots: cannot write %1").arg(path));
            ++failures;
        }
    };
    // Declared before the store and the applications that use it, so the folder is removed last.
    // The preferences start out empty and do not touch the user's own.
    QTemporaryDir home;
    JsonFilePreferencesStore store(home.filePath(QStringLiteral("preferences.json")));
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        MyApp::Config config;
        config.preferences = &store;
        // The brightness is fixed before the application is built, so there is no theme change to
        // wait for.
        config.initialThemeMode = dark ? ThemeMode::dark : ThemeMode::light;
        // No bus connection of that name has been opened, so the monitor works on an unconnected
        // one and the desktop's own brightness does not reach the sample.
        MyApp app(config, {}, buildThemeSample, {},
            std::make_unique<SystemBrightnessMonitor>(QDBusConnection(QStringLiteral("none"))));
        app.resize(760, 900);
        app.show();
        // Being exposed is enough here, since no real keys are sent. A window that is not shown
        // costs one failure and both pictures of this brightness.
        if (!QTest::qWaitForWindowExposed(&app)) {
            say(QStringLiteral("take-screenshots: the theme sample was not shown"));
            ++failures;
            continue;
        }
        // Empty until the dialog's task ends, which keeps "not answered yet" apart from the answer
        // false.
        std::optional<bool> answer;
        showConfirmationDialog(app.shell(),
            {"Reset all settings?",
                "Every setting will go back to its default value. Dark Mode "
                "will follow your system's appearance again.",
                "Reset"})
            .then([&](bool value) { answer = value; });
        // Taken while the dialog is still open; its task has not ended at this point.
        save(settledGrab(app), QStringLiteral("theme-sample-%1.png").arg(suffix));
        app.navigator()->popUntilFirst();
        // Either answer will do: what counts is that closing the route ended the dialog's task.
        // The callback writes into a local of this pass, so the wait belongs before the pass ends.
        if (!QTest::qWaitFor([&] { return answer.has_value(); })) {
            say(QStringLiteral("take-screenshots: the sample's dialog did not close"));
            ++failures;
        }
        // The same window without the dialog. A run without failures leaves four files, two for
        // each brightness.
        save(settledGrab(app), QStringLiteral("theme-sample-plain-%1.png").arg(suffix));
    }
    return failures;
}

} // namespace veloran::screenshots
