#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <functional>
#include <optional>

namespace veloran {

class Clock;

// The log files zipped for a support request. Each run keeps its archive in one folder
// "veloran-support-XXXXXX" in the system temporary folder that only its owner may enter;
// folders that earlier runs left behind go at start-up once they are more than 24 hours old.
// Only this user's own folders of that name are ever deleted: links and other users' folders
// are left alone, and links inside are removed, never followed. Failures are thrown
// (std::runtime_error) for the caller to report. GUI thread only.
class VELORAN_APP_CORE_EXPORT SupportLogArchive
{
public:
    using TemporaryDirectoryProvider = std::function<QString()>;
    // Makes a folder private to its owner; answers an empty text on success, else the reason.
    using OwnerOnlyMaker = std::function<QString(const QString& folder)>;

    // The archive's outside effects; each empty member takes the working default.
    struct Options
    {
        TemporaryDirectoryProvider temporaryDirectoryProvider; // the system's
        OwnerOnlyMaker ownerOnlyMaker; // chmod 0700
        Clock* clock = nullptr; // the system clock
    };

    static constexpr const char* folderPrefix = "veloran-support-";
    static constexpr const char* fileName = "support-logs.zip";

    SupportLogArchive();
    explicit SupportLogArchive(Options options);
    SupportLogArchive(const SupportLogArchive&) = delete;
    SupportLogArchive& operator=(const SupportLogArchive&) = delete;

    // Replaces the outside effects; this run's folder stays this archive's.
    void configure(Options options);

    // Zips the log files ("veloran.log", "veloran.log.1") that `logsDirectory` holds into
    // this run's folder, replacing the archive made before; answers its path, none when there
    // is no log file to zip. A folder deleted meanwhile is made anew.
    std::optional<QString> create(const QString& logsDirectory);
    // Deletes this run's folder; only the first of several calls acts.
    void deleteFolder();
    // Deletes the archive that earlier versions kept in the log folder itself.
    static void deleteLegacyArchive(const QString& logsDirectory);
    // Deletes the stale folders of earlier runs; one that cannot go does not stop the others.
    void deleteStaleFolders();

    // This run's folder, none until the first archive and after deleteFolder.
    std::optional<QString> folder() const { return m_folder; }

private:
    QString folderForArchive();
    void makeOwnerOnly(const QString& folder);

    Options m_options;
    std::optional<QString> m_folder;
};

} // namespace veloran
