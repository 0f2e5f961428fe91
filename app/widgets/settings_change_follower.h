#pragma once

#include "app/app_export.h"

#include <QList>
#include <QObject>

class QWidget;

namespace veloran {

// Emits changed() whenever one of the settings controllers handed down to `widget` changes
// (every settings scope's controller, and the keyboard shortcuts). The
// controllers are looked up again whenever the widget gets a new parent or is shown: a scope
// can arrive with an ancestor that moves, which sends the widget no event of its own.
class VELORAN_APP_EXPORT SettingsChangeFollower : public QObject
{
    Q_OBJECT

public:
    explicit SettingsChangeFollower(QWidget* widget);

    // Looks the controllers up now.
    void lookUp();
    // Drops `connection` at the next lookup, with the controllers' own.
    void keep(QMetaObject::Connection connection) { m_connections.append(connection); }

signals:
    void changed();
    // After every lookup, for the widget's own extra connections (see keep()) and to bring
    // itself up to date.
    void lookedUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace veloran
