#pragma once

#include "app/app_core_export.h"

#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace veloran {

class Clock;

class PackageInfo;
class PreferencesStore;

// A release as the release feed describes it.
struct VELORAN_APP_CORE_EXPORT AppRelease
{
    QString version; // major.minor.patch
    qint64 build = 0;
    QString downloadPage;

    // "2.1.0 (57)": identifies a release in the stored skip choice.
    QString label() const;

    // Exactly three non-negative integers separated by "."; none otherwise.
    static std::optional<std::array<qint64, 3>> parseVersion(const QString& version);

    // Newer by version, or by build when the versions are equal. An installed version that
    // does not parse never has a newer release.
    bool isNewerThan(const QString& installedVersion, qint64 installedBuild) const;

    // Parses the feed's text; throws ReleaseFeedFormatError for anything but an object with
    // a valid "version" string and an integer "build". A missing or non-string
    // "downloadPage" gives `defaultDownloadPage`.
    static AppRelease fromJson(const QString& json, const QString& defaultDownloadPage);

    bool operator==(const AppRelease&) const = default;
};

class VELORAN_APP_CORE_EXPORT ReleaseFeedFormatError : public std::runtime_error
{
public:
    ReleaseFeedFormatError();
};

// A fetch that did not give a usable answer: a status other than 200, bad UTF-8, a network
// failure or the time-out.
class VELORAN_APP_CORE_EXPORT ReleaseFetchError : public std::runtime_error
{
public:
    explicit ReleaseFetchError(const QString& message);
};

// Finds out once per run whether a newer release than the installed one is published, and
// keeps the user's choice to skip one release across runs. Lives on the GUI thread.
class VELORAN_APP_CORE_EXPORT UpdateCheckService
{
public:
    using Fetch = std::function<QCoro::Task<QString>(const QUrl& url)>;

    static constexpr const char* skippedReleaseKey = "update_check_service.skipped_release";
    static QUrl defaultLatestReleaseUri();
    static QString productSiteHomePage();
    // The product site's page of earlier releases.
    static QUrl previousVersionsPage();

    // `preferences` must outlive the service. A null `packageInfo` makes every check fail.
    // The fetch time-out runs on `clock` (none: the real one).
    UpdateCheckService(PreferencesStore& preferences, std::shared_ptr<PackageInfo> packageInfo,
        Fetch fetch = {}, QUrl latestReleaseUri = defaultLatestReleaseUri(),
        Clock* clock = nullptr);

    // Never throws: failures are printed as one "[UpdateCheck] check failed: " line.
    QCoro::Task<std::optional<AppRelease>> findNewerRelease();

    bool isSkipped(const AppRelease& release) const;
    // Throws when the choice cannot be stored.
    QCoro::Task<> skip(const AppRelease& release);

    // GET with "accept: application/json", a 15 s time-out, only status 200, strict UTF-8,
    // trusting what the download server's requests trust.
    static QCoro::Task<QString> defaultFetch(QUrl url);
    // The same fetch trusting what `ssl` trusts (the default fetch uses the system's).
    // A network fetch ends, its connection closed, when `limit` runs out, however steadily the
    // server trickles.
    static Fetch networkFetch(
        QSslConfiguration ssl, std::chrono::milliseconds limit = std::chrono::milliseconds(15000));

    const QUrl& latestReleaseUri() const { return m_latestReleaseUri; }

    // How long a check waits for the fetch before giving up; a network fetch ends then too (its
    // limit is the same), a fetch of another kind runs on.
    std::chrono::milliseconds fetchTimeout {15000};

private:
    QCoro::Task<AppRelease> fetchLatestRelease();

    PreferencesStore& m_preferences;
    std::shared_ptr<PackageInfo> m_packageInfo;
    Fetch m_fetch;
    QUrl m_latestReleaseUri;
    Clock& m_clock;
};

} // namespace veloran
