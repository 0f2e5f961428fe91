#pragma once

#include "app/app_core_export.h"
#include "app/common/settings_reset_target.h"
#include "app/reader/pdf_navigation_tab_id.h"
#include "app/reader/pdf_page_distribution.h"

#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// The reader's three stored settings: the tab the navigation popover opens on, the page
// distribution documents open in, and whether the page-number overlay shows. A default
// tab or distribution chosen here also becomes every document's remembered value for the
// run. changed() fires before a new value is written to the preferences; a write that fails
// is logged and the value stays changed for the run.
class VELORAN_APP_CORE_EXPORT PdfNavigationSettingsController : public QObject,
                                                                public SettingsResetTarget
{
    Q_OBJECT

public:
    using ApplyDefaultTab = std::function<void(PdfNavigationTabId)>;
    using ApplyDefaultPageDistribution = std::function<void(PdfPageDistribution)>;

    static const QString defaultTabKey;
    static const QString defaultPageDistributionKey;
    static const QString pageNumberOverlayVisibleKey;

    // The apply callbacks default to setting every document's session state.
    PdfNavigationSettingsController(PreferencesStore* preferences, PdfNavigationTabId defaultTab,
        PdfPageDistribution defaultPageDistribution, bool pageNumberOverlayVisible,
        ApplyDefaultTab applyDefaultTab = {},
        ApplyDefaultPageDistribution applyDefaultPageDistribution = {}, QObject* parent = nullptr);

    // A missing value, one of another type or an unknown name reads as the factory default.
    static PdfNavigationTabId readInitialDefaultTab(const PreferencesStore& preferences);
    static PdfPageDistribution readInitialDefaultPageDistribution(
        const PreferencesStore& preferences);
    static bool readInitialPageNumberOverlayVisible(const PreferencesStore& preferences);

    PdfNavigationTabId defaultTab() const { return m_defaultTab; }
    PdfPageDistribution defaultPageDistribution() const { return m_defaultPageDistribution; }
    bool pageNumberOverlayVisible() const { return m_pageNumberOverlayVisible; }

    // Store and write a new value; then, even when it did not change, apply it to every
    // document's session state.
    QCoro::Task<> setDefaultTab(PdfNavigationTabId tab);
    QCoro::Task<> setDefaultPageDistribution(PdfPageDistribution distribution);
    QCoro::Task<> setPageNumberOverlayVisible(bool visible);
    // Sets only the values that differ, so documents keep what they remember of the others.
    QCoro::Task<> restore(PdfPageDistribution defaultPageDistribution,
        PdfNavigationTabId defaultTab, bool pageNumberOverlayVisible);
    QCoro::Task<> resetToFactoryDefaults() override;

    bool isAtFactoryDefaults() const override;
    SettingsRestore restorerForCurrentValues() const override;

signals:
    void changed();

private:
    void writeString(const QString& key, const QString& value);
    void writeBool(const QString& key, bool value);

    ApplyDefaultTab m_applyDefaultTab;
    ApplyDefaultPageDistribution m_applyDefaultPageDistribution;
    PreferencesStore* m_preferences;
    PdfNavigationTabId m_defaultTab;
    PdfPageDistribution m_defaultPageDistribution;
    bool m_pageNumberOverlayVisible;
};

} // namespace veloran
