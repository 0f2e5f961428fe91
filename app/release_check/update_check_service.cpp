/*
 * Fetches a small JSON description of the latest release, compares it with the installed version
 * and build, and remembers one release the user chose to skip. findNewerRelease drives a check: it
 * runs the fetch under a time-out, parses the text into an AppRelease and compares. Lower steps
 * report trouble by throwing, and findNewerRelease turns that into a log line and an empty result.
 * Nothing is cached, so each call fetches again. The skip choice does not filter the result;
 * callers ask isSkipped themselves.
 */
#include "app/release_check/update_check_service.h"

#include "app/common/await_with_timeout.h"
#include "app/common/clock.h"
#include "app/common/server_addresses.h"
#include "app/log/debug_print.h"
#include "engine/async.h"
#include "platform/package_info.h"
#include "platform/preferences_store.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <limits>
#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>

namespace veloran {

namespace {

constexpr auto logPrefix = "[UpdateCheck]";
constexpr int networkTimeoutMs = 15000;
// The feed is a few dozen bytes; a body far beyond that is a server gone wrong, read no
// further so that it cannot fill memory within the time-out.
constexpr qint64 feedSizeLimit = 1024 * 1024;

void logLine(const QString& text)
{
    debugPrint(QLatin1String(logPrefix) + QLatin1Char(' ') + text);
}

// The parameters are taken by value so that they live in the coroutine's frame across the
// suspension. Each way of stopping early sets a flag and aborts the reply; the flags are turned
// into exceptions after the await.
QCoro::Task<QString> fetchOverNetwork(
    QUrl url, std::optional<QSslConfiguration> ssl, std::chrono::milliseconds limit)
{
    // Destroying the manager at the end closes its connections, on success and on failure.
    QNetworkAccessManager manager;
    manager.setTransferTimeout(networkTimeoutMs);
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    request.setTransferTimeout(networkTimeoutMs);
    if (ssl)
        request.setSslConfiguration(*ssl);

    // Declared after the manager, so it is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [&tooLarge, reply = reply.get()](qint64 received, qint64 total) {
            // The total is -1 while the length is unknown, which passes this test; then the bytes
            // received decide. Exactly 1048576 bytes are still accepted.
            if (tooLarge || (received <= feedSizeLimit && total <= feedSizeLimit))
                return;
            // Set before the abort, which finishes the reply, so the flag is in place when the
            // coroutine resumes.
            tooLarge = true;
            reply->abort();
        });
    // A length announced in the headers is refused at once, before any of the body is read.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
        [&tooLarge, reply = reply.get()] {
            // Without a length header the value is invalid and the progress handler alone enforces
            // the limit.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (tooLarge || !length.isValid() || length.toLongLong() <= feedSizeLimit)
                return;
            tooLarge = true;
            reply->abort();
        });
    // The transfer time-out counts silence only: a server that trickles would hold the
    // connection for ever. The whole fetch ends at the limit, its connection with it.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&late, reply = reply.get()] {
        late = true;
        reply->abort();
    });
    deadline.start(limit);
    // Resumes when the reply finishes, whether by itself or through one of the aborts above.
    co_await reply.get();
    deadline.stop();
    // The flags are checked before the status, because an aborted reply may already carry status
    // 200 from its headers.
    if (late)
        throw ReleaseFetchError(QStringLiteral("no answer from %1 within %2 ms")
                                    .arg(url.toString())
                                    .arg(limit.count()));
    if (tooLarge)
        throw ReleaseFetchError(QStringLiteral("the response from %1 is larger than %2 bytes")
                                    .arg(url.toString())
                                    .arg(feedSizeLimit));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, as when the host cannot be resolved, so the
    // network error is reported instead.
    if (!status.isValid())
        throw ReleaseFetchError(
            QStringLiteral("request to %1 failed: %2").arg(url.toString(), reply->errorString()));
    if (status.toInt() != 200)
        throw ReleaseFetchError(
            QStringLiteral("HTTP error: status %1 (%2)").arg(status.toInt()).arg(url.toString()));

    // Stateless makes a sequence cut off at the end of the body an error instead of holding it
    // back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in the conversion to QString, so hasError is meaningful only after this
    // line.
    QString text = decoder.decode(reply->readAll());
    if (decoder.hasError())
        throw ReleaseFetchError(
            QStringLiteral("the response from %1 is not valid UTF-8").arg(url.toString()));
    co_return text;
}

// Owns the fetch and its address for as long as the fetch runs, which may be past the check
// (and the service) that started it.
QCoro::Task<QString> runFetch(UpdateCheckService::Fetch fetch, QUrl url)
{
    co_return co_await fetch(url);
}

// Stricter than toLongLong, which also takes a sign and surrounding spaces: "+1" and " 1" are
// refused here, as are digits outside ASCII.
bool isDigits(const QString& text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// --- AppRelease -------------------------------------------------------------------------

QString AppRelease::label() const
{
    return QStringLiteral("%1 (%2)").arg(version).arg(build);
}

std::optional<std::array<qint64, 3>> AppRelease::parseVersion(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    std::array<qint64, 3> numbers {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toLongLong(&ok);
        // Digits alone are not enough: ok is false for a number too large for qint64.
        if (!isDigits(parts[i]) || !ok)
            return std::nullopt;
    }
    return numbers;
}

bool AppRelease::isNewerThan(const QString& installedVersion, qint64 installedBuild) const
{
    const auto installed = parseVersion(installedVersion);
    const auto latest = parseVersion(version);
    if (!installed || !latest)
        return false;
    // The first differing part decides, compared as numbers: 2.10.0 is newer than 2.9.3 because 10
    // > 9, though as text it would sort lower.
    for (int i = 0; i < 3; ++i) {
        if ((*latest)[i] != (*installed)[i])
            return (*latest)[i] > (*installed)[i];
    }
    // With equal versions, build 58 is newer than 57, and an equal build is not newer.
    return build > installedBuild;
}

AppRelease AppRelease::fromJson(const QString& json, const QString& defaultDownloadPage)
{
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, so every format problem leaves as the same exception type.
    const auto root = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw ReleaseFeedFormatError();

    // The integer test refuses a build written as 57.0 or "57".
    const auto version = root.find("version");
    const auto build = root.find("build");
    if (version == root.end() || !version->is_string() || build == root.end()
        || !build->is_number_integer())
        throw ReleaseFeedFormatError();
    // The parser stores non-negative integers as unsigned 64-bit, so a value above
    // 9223372036854775807 would turn negative in the conversion to qint64 below.
    if (build->is_number_unsigned()
        && build->get<std::uint64_t>()
            > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
        throw ReleaseFeedFormatError();

    AppRelease release;
    release.version = QString::fromStdString(version->get<std::string>());
    release.build = build->get<qint64>();
    // Checked here so that an unusable version counts as a feed error; isNewerThan would quietly
    // answer false for it.
    if (!parseVersion(release.version))
        throw ReleaseFeedFormatError();

    const auto page = root.find("downloadPage");
    release.downloadPage = page != root.end() && page->is_string()
        ? QString::fromStdString(page->get<std::string>())
        : defaultDownloadPage;
    return release;
}

ReleaseFeedFormatError::ReleaseFeedFormatError()
    : std::runtime_error("Invalid latest-release payload.")
{ }

ReleaseFetchError::ReleaseFetchError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

// --- UpdateCheckService -----------------------------------------------------------------

QUrl UpdateCheckService::defaultLatestReleaseUri()
{
    return QUrl(downloadServerOrigin() + QStringLiteral("/latest.json"));
}

QString UpdateCheckService::productSiteHomePage()
{
    return QStringLiteral("https://veloran.example/");
}

QUrl UpdateCheckService::previousVersionsPage()
{
    return QUrl(QStringLiteral("https://veloran.example/versions"));
}

// An empty fetch selects the network fetch and a null clock the system one. A clock passed in is
// kept by reference and must outlive the service.
UpdateCheckService::UpdateCheckService(PreferencesStore& preferences,
    std::shared_ptr<PackageInfo> packageInfo, Fetch fetch, QUrl latestReleaseUri, Clock* clock)
    : m_preferences(preferences)
    , m_packageInfo(std::move(packageInfo))
    , m_fetch(fetch ? std::move(fetch) : Fetch(&UpdateCheckService::defaultFetch))
    , m_latestReleaseUri(std::move(latestReleaseUri))
    , m_clock(clock ? *clock : Clock::system())
{ }

QCoro::Task<QString> UpdateCheckService::defaultFetch(QUrl url)
{
    return fetchOverNetwork(std::move(url), downloadServerSslConfiguration(),
        std::chrono::milliseconds(networkTimeoutMs));
}

UpdateCheckService::Fetch UpdateCheckService::networkFetch(
    QSslConfiguration ssl, std::chrono::milliseconds limit)
{
    // The configuration and limit are captured by value, so the returned function does not depend
    // on the caller's objects.
    return [ssl, limit](const QUrl& url) { return fetchOverNetwork(url, ssl, limit); };
}

QCoro::Task<AppRelease> UpdateCheckService::fetchLatestRelease()
{
    // A fetch that outlasts the time-out keeps running, and what it gives then is dropped.
    auto fetch = awaitWithTimeout(runFetch(m_fetch, m_latestReleaseUri), fetchTimeout, m_clock);
    const std::optional<QString> text = co_await std::move(fetch);
    // An empty optional stands for the time-out; it becomes an exception so that callers handle it
    // like any other failed fetch.
    if (!text)
        throw ReleaseFetchError(QStringLiteral("no answer from %1 within %2 ms")
                                    .arg(m_latestReleaseUri.toString())
                                    .arg(fetchTimeout.count()));
    co_return AppRelease::fromJson(*text, productSiteHomePage());
}

QCoro::Task<std::optional<AppRelease>> UpdateCheckService::findNewerRelease()
{
    QString failure;
    try {
        // Thrown inside the try on purpose: missing package information takes the same path to the
        // log as a failed fetch.
        if (!m_packageInfo)
            throw std::runtime_error("the package information is unavailable");
        const QString installedVersion = m_packageInfo->version();
        const qint64 installedBuild = m_packageInfo->buildNumber();

        const AppRelease release = co_await fetchLatestRelease();
        if (release.isNewerThan(installedVersion, installedBuild)) {
            logLine(release.label() + QStringLiteral(" is available")
                + (isSkipped(release) ? QStringLiteral(", skipped by the user") : QString())
                + QLatin1Char('.'));
            // A skipped release is returned too; the skip only adds a note to the log line.
            co_return release;
        }
        logLine(QStringLiteral("%1 (%2) is up to date (latest: %3).")
                    .arg(installedVersion)
                    .arg(installedBuild)
                    .arg(release.label()));
        co_return std::nullopt;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    logLine(QStringLiteral("check failed: ") + failure);
    // Callers get the same empty result as for an up-to-date installation; only the log tells the
    // two apart.
    co_return std::nullopt;
}

bool UpdateCheckService::isSkipped(const AppRelease& release) const
{
    // The label holds version and build, so skipping "2.1.0 (57)" does not skip "2.1.0 (58)".
    return m_preferences.getString(QLatin1String(skippedReleaseKey)) == release.label();
}

QCoro::Task<> UpdateCheckService::skip(const AppRelease& release)
{
    // One key holds one label, so a new choice replaces the earlier one. The reference is read
    // before any suspension; a co_await added ahead of this line would need a copy of the release.
    if (!m_preferences.setString(QLatin1String(skippedReleaseKey), release.label()))
        throw std::runtime_error("the skipped release could not be stored");
    co_return;
}

} // namespace veloran
