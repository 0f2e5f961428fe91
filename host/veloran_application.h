#pragma once

#include "host/host_export.h"

#include <QApplication>

namespace veloran {

// The process's application object: an exception escaping an event handler is reported as
// an uncaught error instead of ending the process.
class VELORAN_HOST_EXPORT VeloranApplication : public QApplication
{
    Q_OBJECT
public:
    VeloranApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace veloran
