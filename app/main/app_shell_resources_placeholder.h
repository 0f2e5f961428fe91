#pragma once

#include "app/app_export.h"
#include "app/main/app_shell_pages.h"

#include <QStackedWidget>

namespace veloran {

// Stands in for the Resources hub until it is built: one placeholder page per
// sub-destination, the selected one shown. It follows the hub's contract with the shell: it
// reports its first selection once when built and takes the shell's selection (except 8)
// without reporting it back.
class VELORAN_APP_EXPORT ResourcesHubPlaceholderPage : public QStackedWidget
{
    Q_OBJECT

public:
    ResourcesHubPlaceholderPage(const ResourcesHubPageArguments& arguments, QWidget* parent);

    int selectedSubDestinationIndex() const { return currentIndex(); }
    const ResourcesHubPageArguments& arguments() const { return m_arguments; }
    bool showsOpenLogsFolder() const { return m_showOpenLogsFolder; }
    void reconfigure(const ResourcesHubPageArguments& arguments, bool showOpenLogsFolder);

    // Builds the placeholder, or reconfigures `current` when it is one.
    static QWidget* build(QWidget* parent, const ResourcesHubPageArguments& arguments,
        QWidget* current, bool showOpenLogsFolder = false);

private:
    ResourcesHubPageArguments m_arguments;
    bool m_showOpenLogsFolder = false;
};

} // namespace veloran
