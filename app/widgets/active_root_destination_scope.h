#pragma once

#include "app/app_export.h"

#include <QObject>

class QWidget;

namespace veloran {

// Which root destination (0-9) the shell shows; read by pages that handle their actions only
// while shown. Listeners hear only of real changes of the index.
class VELORAN_APP_EXPORT ActiveRootDestinationScope : public QObject
{
    Q_OBJECT

public:
    explicit ActiveRootDestinationScope(int activeDestinationIndex = 0, QObject* parent = nullptr);

    // Hands `scope` (not owned) to the widgets below `host`.
    static void attach(QWidget* host, ActiveRootDestinationScope* scope);
    // The nearest scope at or above `context`, or null.
    static ActiveRootDestinationScope* maybeOf(const QWidget* context);

    int activeDestinationIndex() const { return m_activeDestinationIndex; }
    void setActiveDestinationIndex(int index);

signals:
    void activeDestinationIndexChanged(int index);

private:
    int m_activeDestinationIndex;
};

} // namespace veloran
