#pragma once

#include "app/about/license_registry.h"
#include "app/app_export.h"

#include <QWidget>

class QTextBrowser;

namespace veloran {

// One package's licences: a back button, the package name, and every entry's paragraphs as
// plain selectable text with a divider between entries.
class VELORAN_APP_EXPORT AboutPackageLicenses : public QWidget
{
    Q_OBJECT
public:
    AboutPackageLicenses(
        const QString& packageName, const QList<LicenseEntry>& entries, QWidget* parent = nullptr);

    const QString& packageName() const { return m_packageName; }
    QTextBrowser* text() const { return m_text; }

signals:
    // The back button was pressed: the list of libraries should come back.
    void backRequested();

private:
    QString m_packageName;
    QTextBrowser* m_text;
};

} // namespace veloran
