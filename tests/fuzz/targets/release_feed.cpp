// The release feed ("latest.json") as the update check reads it: its text through the check
// of a running application, which compares it with the installed release and the user's
// skipped one.

#include "app/release_check/update_check_service.h"
#include "fuzz/fuzz_target.h"
#include "support/fake_package_info.h"
#include "support/memory_preferences_store.h"

#include <QStringDecoder>
#include <QUrl>
#include <stdexcept>

using namespace veloran;

namespace {

QCoro::Task<QString> answer(QString text)
{
    co_return text;
}

} // namespace

VELORAN_FUZZ_TARGET(release_feed)
{
    // The fetch hands over only strict UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(fuzz::bytes(data, size));
    if (decoder.hasError())
        return;

    std::optional<AppRelease> parsed;
    try {
        parsed = AppRelease::fromJson(text, UpdateCheckService::productSiteHomePage());
    } catch (const ReleaseFeedFormatError&) { }
    if (parsed) {
        VELORAN_FUZZ_CHECK(AppRelease::parseVersion(parsed->version).has_value());
        VELORAN_FUZZ_CHECK(!parsed->isNewerThan(parsed->version, parsed->build));
    }

    test::MemoryPreferencesStore preferences;
    preferences.setString(
        QString::fromLatin1(UpdateCheckService::skippedReleaseKey), QStringLiteral("2.0.0 (2)"));
    UpdateCheckService service(preferences,
        std::make_shared<test::FakePackageInfo>(QStringLiteral("1.0.0"), 1),
        [text](const QUrl&) { return answer(text); });
    const std::optional<AppRelease> newer = fuzz::await(service.findNewerRelease());
    VELORAN_FUZZ_CHECK(newer.has_value() == (parsed && parsed->isNewerThan("1.0.0", 1)));
    if (newer) {
        VELORAN_FUZZ_CHECK(*newer == *parsed);
        service.isSkipped(*newer);
    }
}
