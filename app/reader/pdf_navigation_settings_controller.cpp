/*
 * Keeps the reader's three defaults in memory, stores changes in the preferences and passes a
 * chosen tab or distribution on through callbacks. A setter updates its field, emits changed(),
 * writes and, for those two, applies the value. Restoring and resetting go through the same
 * setters, so they signal and store like any other change. The read functions are static, so the
 * start values can be loaded before a controller exists and then given to its constructor.
 */
#include "app/reader/pdf_navigation_settings_controller.h"

#include "app/log/debug_print.h"
#include "app/reader/pdf_navigation_session_state.h"
#include "platform/preferences_store.h"

namespace veloran {

namespace {

// These values serve as the fallback for unusable preferences, as the target of a reset and as the
// test for being at the defaults, so the three agree.
constexpr PdfNavigationTabId factoryTab = PdfNavigationTabId::tableOfContent;
constexpr PdfPageDistribution factoryDistribution = PdfPageDistribution::verticalSingle;
constexpr bool factoryOverlayVisible = true;

} // namespace

// Changing a key leaves the value stored under the old one unread, and the setting falls back to
// its factory default.
const QString PdfNavigationSettingsController::defaultTabKey
    = QStringLiteral("settings.pdfNavigation.defaultTab");
const QString PdfNavigationSettingsController::defaultPageDistributionKey
    = QStringLiteral("settings.pdfNavigation.defaultPageDistribution");
const QString PdfNavigationSettingsController::pageNumberOverlayVisibleKey
    = QStringLiteral("settings.pdfNavigation.pageNumberOverlayVisible");

// The start values are taken as they are: nothing is written, signalled or applied here, so the
// session state needs its own seeding. The preferences pointer is not owned and must be valid
// whenever a setter writes.
PdfNavigationSettingsController::PdfNavigationSettingsController(PreferencesStore* preferences,
    PdfNavigationTabId defaultTab, PdfPageDistribution defaultPageDistribution,
    bool pageNumberOverlayVisible, ApplyDefaultTab applyDefaultTab,
    ApplyDefaultPageDistribution applyDefaultPageDistribution, QObject* parent)
    : QObject(parent)
    , m_applyDefaultTab(applyDefaultTab
              ? std::move(applyDefaultTab)
              : ApplyDefaultTab(&PdfNavigationSessionState::applyDefaultTab))
    , m_applyDefaultPageDistribution(applyDefaultPageDistribution
              ? std::move(applyDefaultPageDistribution)
              : ApplyDefaultPageDistribution(
                  &PdfNavigationSessionState::applyDefaultPageDistribution))
    , m_preferences(preferences)
    , m_defaultTab(defaultTab)
    , m_defaultPageDistribution(defaultPageDistribution)
    , m_pageNumberOverlayVisible(pageNumberOverlayVisible)
{ }

PdfNavigationTabId PdfNavigationSettingsController::readInitialDefaultTab(
    const PreferencesStore& preferences)
{
    // A missing string and an unknown name take the same path: neither matches a tab, so the
    // lookup yields none and the fallback applies.
    return pdfNavigationTabIdFromName(preferences.getString(defaultTabKey).value_or(QString()))
        .value_or(factoryTab);
}

PdfPageDistribution PdfNavigationSettingsController::readInitialDefaultPageDistribution(
    const PreferencesStore& preferences)
{
    return pdfPageDistributionFromName(
        preferences.getString(defaultPageDistributionKey).value_or(QString()))
        .value_or(factoryDistribution);
}

bool PdfNavigationSettingsController::readInitialPageNumberOverlayVisible(
    const PreferencesStore& preferences)
{
    return preferences.getBool(pageNumberOverlayVisibleKey).value_or(factoryOverlayVisible);
}

// A QCoro task starts running at the call and nothing here suspends, so the whole change is done
// by the time the task is returned.
QCoro::Task<> PdfNavigationSettingsController::setDefaultTab(PdfNavigationTabId tab)
{
    if (tab != m_defaultTab) {
        m_defaultTab = tab;
        // The field is already set, so a directly connected slot that reads the getter sees the
        // new value.
        emit changed();
        writeString(defaultTabKey, pdfNavigationTabIdName(tab));
    }
    // Choosing the current default again thus still replaces a different tab that a document has
    // remembered since.
    m_applyDefaultTab(tab);
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::setDefaultPageDistribution(
    PdfPageDistribution distribution)
{
    if (distribution != m_defaultPageDistribution) {
        m_defaultPageDistribution = distribution;
        emit changed();
        writeString(defaultPageDistributionKey, pdfPageDistributionName(distribution));
    }
    m_applyDefaultPageDistribution(distribution);
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::setPageNumberOverlayVisible(bool visible)
{
    if (visible != m_pageNumberOverlayVisible) {
        m_pageNumberOverlayVisible = visible;
        emit changed();
        writeBool(pageNumberOverlayVisibleKey, visible);
    }
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::restore(PdfPageDistribution defaultPageDistribution,
    PdfNavigationTabId defaultTab, bool pageNumberOverlayVisible)
{
    // The setter applies even an unchanged value, so without this test restoring only the
    // distribution would also overwrite each document's remembered tab.
    if (defaultTab != m_defaultTab) {
        auto setting = setDefaultTab(defaultTab);
        co_await std::move(setting);
    }
    if (defaultPageDistribution != m_defaultPageDistribution) {
        auto setting = setDefaultPageDistribution(defaultPageDistribution);
        co_await std::move(setting);
    }
    // The overlay setter compares for itself and has no apply step, so it needs no test here.
    auto setting = setPageNumberOverlayVisible(pageNumberOverlayVisible);
    co_await std::move(setting);
}

QCoro::Task<> PdfNavigationSettingsController::resetToFactoryDefaults()
{
    // Not a coroutine itself: the caller receives the task of restore(), whose arguments are
    // passed by value.
    return restore(factoryDistribution, factoryTab, factoryOverlayVisible);
}

bool PdfNavigationSettingsController::isAtFactoryDefaults() const
{
    return m_defaultTab == factoryTab && m_defaultPageDistribution == factoryDistribution
        && m_pageNumberOverlayVisible == factoryOverlayVisible;
}

SettingsRestore PdfNavigationSettingsController::restorerForCurrentValues() const
{
    // The method is const, but the returned function changes the controller when called, hence the
    // cast. It holds a bare pointer, so it must not run after the controller is destroyed.
    auto* self = const_cast<PdfNavigationSettingsController*>(this);
    // Copied now, so a function made before a reset brings back the values from before that reset.
    const PdfPageDistribution distribution = m_defaultPageDistribution;
    const PdfNavigationTabId tab = m_defaultTab;
    const bool overlayVisible = m_pageNumberOverlayVisible;
    return [self, distribution, tab, overlayVisible] {
        return self->restore(distribution, tab, overlayVisible);
    };
}

void PdfNavigationSettingsController::writeString(const QString& key, const QString& value)
{
    // The failure ends here, so the setter still goes on to its apply step.
    if (!m_preferences->setString(key, value))
        debugPrint(QStringLiteral("Unable to write the preference %1").arg(key));
}

void PdfNavigationSettingsController::writeBool(const QString& key, bool value)
{
    if (!m_preferences->setBool(key, value))
        debugPrint(QStringLiteral("Unable to write the preference %1").arg(key));
}

} // namespace veloran
