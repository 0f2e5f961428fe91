#pragma once

#include "app/about/license_registry.h"
#include "app/app_export.h"

#include <QWidget>
#include <functional>

class QTextBrowser;

namespace veloran {

// One package's licences: a back button, the package name, and every entry's paragraphs as
// plain selectable text with a divider between entries.
class VELORAN_APP_EXPORT AboutPackageLicenses : public QWidget
{
    Q_OBJECT
public:
    AboutPackageLicenses(const QString& packageName, const QList<LicenseEntry>& entries,
        std::function<void()> onBack, QWidget* parent = nullptr);

    const QString& packageName() const { return m_packageName; }
    QTextBrowser* text() const { return m_text; }

private:
    QString m_packageName;
    QTextBrowser* m_text;
};

} // namespace veloran
