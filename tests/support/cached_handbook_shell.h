#pragma once

// The application as a user meets it with the handbook downloaded: the shell of ShellHarness
// over a handbook download service whose cache already holds a copy (the User's Manual has
// none), with a fresh magnifying-glass session, shown.

#include "app/documents/pdf_download_service.h"
#include "app/magnifier/magnifying_glass_session.h"
#include "app/reader/shared_pdf_viewer_controller_holder.h"
#include "pdfview/pdf_viewer_controller.h"
#include "platform/json_file_preferences_store.h"
#include "support/app_shell_harness.h"
#include "support/cached_document.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace veloran::test {

class CachedHandbookShell
{
public:
    // Puts the handbook's copy into the support folder ("support" in `home`) and answers its
    // download service.
    using CacheHandbook = std::function<std::unique_ptr<PdfDownloadService>(
        PreferencesStore& store, const QTemporaryDir& home)>;

    static QString fixturePdf() { return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf"); }

    // The PDF at `path` as the cached copy.
    static CacheHandbook copyOf(QString path)
    {
        return [path](PreferencesStore& store, const QTemporaryDir& home) {
            return cachedDocumentService(store, home.filePath(QStringLiteral("support")), path);
        };
    }

    explicit CachedHandbookShell(
        CacheHandbook cache = copyOf(fixturePdf()), ThemeMode theme = ThemeMode::light)
    {
        MagnifyingGlassSession::reset();
        handbook = cache(serviceStore, home);
        MyApp::Config config;
        config.downloadServices[PdfDocumentType::handbook] = handbook.get();
        h = std::make_unique<ShellHarness>(ShellHarness::Customize {}, config, theme);
        h->show();
    }

    // The process-wide holder of the handbook, which the shell and the hub's page share.
    SharedPdfViewerControllerHolder& holder() const { return h->handbook; }
    PdfViewerController& viewer() const { return *holder().controller(); }

    // Shows the handbook's page as the user does (Super+Shift+H).
    void goToHandbook()
    {
        EXPECT_TRUE(h->press(Qt::Key_H, Qt::MetaModifier | Qt::ShiftModifier));
        EXPECT_EQ(h->location(), handbookLocation);
    }

    static constexpr int handbookLocation = 106;

    QTemporaryDir home;
    JsonFilePreferencesStore serviceStore {home.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<PdfDownloadService> handbook;
    std::unique_ptr<ShellHarness> h;
};

} // namespace veloran::test
