/*
 * Keeps three reader defaults in memory (tab, page distribution, page number overlay) and mirrors
 * them to the preferences store. The static readers need no controller, and the constructor takes
 * its values ready-made and reads nothing itself. Each setter changes the field, emits changed()
 * and then writes; the tab and distribution setters also hand the value to a callback that carries
 * it to the documents. restore() runs these setters one after the other, and both the factory
 * reset and the undo action go through it.
 */
#include "app/controllers/pdf_navigation_settings_controller.h"

#include "app/controllers/pdf_navigation_session_state.h"
#include "app/util/debug_print.h"
#include "platform/preferences_store.h"

namespace veloran {

namespace {

constexpr PdfNavigationTabId kFactoryTab = PdfNavigationTabId::tableOfContent;
constexpr PdfPageDistribution kFactoryDistribution = PdfPageDistribution::verticalSingle;
constexpr bool kFactoryOverlayVisible = true;

} // namespace

const QString PdfNavigationSettingsController::defaultTabKey
    = QStringLiteral("settings.pdfNavigation.defaultTab");
const QString PdfNavigationSettingsController::defaultPageDistributionKey
    = QStringLiteral("settings.pdfNavigation.defaultPageDistribution");
const QString PdfNavigationSettingsController::pageNumberOverlayVisibleKey
    = QStringLiteral("settings.pdfNavigation.pageNumberOverlayVisible");

// An empty callback is replaced by the session state's function, which sets the value of every
// document. A caller that passes its own callback keeps the session state out of it. Neither
// callback runs during construction.
PdfNavigationSettingsController::PdfNavigationSettingsController(PreferencesStore* preferences,
    PdfNavigationTabId defaultTab, PdfPageDistribution defaultPageDistribution,
    bool pageNumberOverlayVisible, ApplyDefaultTab applyDefaultTab,
    ApplyDefaultPageDistribution applyDefaultPageDistribution, QObject* parent)
    : QObject(parent)
    , applyDefaultTab_(applyDefaultTab
              ? std::move(applyDefaultTab)
              : ApplyDefaultTab(&PdfNavigationSessionState::applyDefaultTab))
    , applyDefaultPageDistribution_(applyDefaultPageDistribution
              ? std::move(applyDefaultPageDistribution)
              : ApplyDefaultPageDistribution(
                  &PdfNavigationSessionState::applyDefaultPageDistribution))
    , preferences_(preferences)
    , defaultTab_(defaultTab)
    , defaultPageDistribution_(defaultPageDistribution)
    , pageNumberOverlayVisible_(pageNumberOverlayVisible)
{ }

PdfNavigationTabId PdfNavigationSettingsController::readInitialDefaultTab(
    const PreferencesStore& preferences)
{
    // Two fallbacks in a row: a missing key is looked up as an empty name, and a name the lookup
    // cannot place gives the factory tab.
    return pdfNavigationTabIdFromName(preferences.getString(defaultTabKey).value_or(QString()))
        .value_or(kFactoryTab);
}

PdfPageDistribution PdfNavigationSettingsController::readInitialDefaultPageDistribution(
    const PreferencesStore& preferences)
{
    return pdfPageDistributionFromName(
        preferences.getString(defaultPageDistributionKey).value_or(QString()))
        .value_or(kFactoryDistribution);
}

bool PdfNavigationSettingsController::readInitialPageNumberOverlayVisible(
    const PreferencesStore& preferences)
{
    return preferences.getBool(pageNumberOverlayVisibleKey).value_or(kFactoryOverlayVisible);
}

QCoro::Task<> PdfNavigationSettingsController::setDefaultTab(PdfNavigationTabId tab)
{
    if (tab != defaultTab_) {
        defaultTab_ = tab;
        // The field is already new here, so a listener that reads the controller back sees the
        // value about to be written.
        emit changed();
        writeString(defaultTabKey, pdfNavigationTabIdName(tab));
    }
    // Stands outside the check because a document may have remembered another tab since. Choosing
    // the current default again emits and writes nothing, yet still brings every document back to
    // it.
    applyDefaultTab_(tab);
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::setDefaultPageDistribution(
    PdfPageDistribution distribution)
{
    if (distribution != defaultPageDistribution_) {
        defaultPageDistribution_ = distribution;
        emit changed();
        writeString(defaultPageDistributionKey, pdfPageDistributionName(distribution));
    }
    applyDefaultPageDistribution_(distribution);
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::setPageNumberOverlayVisible(bool visible)
{
    if (visible != pageNumberOverlayVisible_) {
        pageNumberOverlayVisible_ = visible;
        emit changed();
        writeBool(pageNumberOverlayVisibleKey, visible);
    }
    co_return;
}

QCoro::Task<> PdfNavigationSettingsController::restore(PdfPageDistribution defaultPageDistribution,
    PdfNavigationTabId defaultTab, bool pageNumberOverlayVisible)
{
    // setDefaultTab() would apply even an equal value to every document. Skipping it here leaves
    // the remembered tabs alone when only another setting differs; the distribution below is
    // guarded for the same reason.
    if (defaultTab != defaultTab_) {
        auto setting = setDefaultTab(defaultTab);
        co_await std::move(setting);
    }
    if (defaultPageDistribution != defaultPageDistribution_) {
        auto setting = setDefaultPageDistribution(defaultPageDistribution);
        co_await std::move(setting);
    }
    // Needs no guard, since the overlay setter does nothing at all for an equal value.
    auto setting = setPageNumberOverlayVisible(pageNumberOverlayVisible);
    co_await std::move(setting);
}

QCoro::Task<> PdfNavigationSettingsController::resetToFactoryDefaults()
{
    return restore(kFactoryDistribution, kFactoryTab, kFactoryOverlayVisible);
}

bool PdfNavigationSettingsController::isAtFactoryDefaults() const
{
    // Compares the values in memory, not the stored ones, so a key stored with its factory value
    // counts as default too.
    return defaultTab_ == kFactoryTab && defaultPageDistribution_ == kFactoryDistribution
        && pageNumberOverlayVisible_ == kFactoryOverlayVisible;
}

SettingsRestore PdfNavigationSettingsController::restorerForCurrentValues() const
{
    // The restorer is const but its action calls the non-const restore(). The action holds a bare
    // pointer, so the controller must outlive it; the three values are copied now and later
    // changes do not reach them.
    auto* self = const_cast<PdfNavigationSettingsController*>(this);
    const PdfPageDistribution distribution = defaultPageDistribution_;
    const PdfNavigationTabId tab = defaultTab_;
    const bool overlayVisible = pageNumberOverlayVisible_;
    return [self, distribution, tab, overlayVisible] {
        return self->restore(distribution, tab, overlayVisible);
    };
}

void PdfNavigationSettingsController::writeString(const QString& key, const QString& value)
{
    // A failed write is only logged: the setter's task still completes and the new value stays in
    // force for this run.
    if (!preferences_->setString(key, value))
        debugPrint(QStringLiteral("Unable to write the preference %1").arg(key));
}

void PdfNavigationSettingsController::writeBool(const QString& key, bool value)
{
    if (!preferences_->setBool(key, value))
        debugPrint(QStringLiteral("Unable to write the preference %1").arg(key));
}

} // namespace veloran
