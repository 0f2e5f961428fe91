#pragma once

#include "app/app_core_export.h"

#include <QObject>

namespace veloran {

// A one-shot request with which a search-field action asks a search tab to focus its field.
// The tab listens to changed(), consumes the request and focuses its field when it was set.
class VELORAN_APP_CORE_EXPORT FocusRequest : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool pending() const { return m_pending; }
    // Sets the request and notifies.
    void request();
    // Returns whether a request was pending and clears it, without notifying.
    bool consume();

signals:
    void changed();

private:
    bool m_pending = false;
};

} // namespace veloran
