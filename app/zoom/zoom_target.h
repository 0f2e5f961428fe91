#pragma once

#include "app/app_core_export.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// A preset the zoom controls show as a "Fit" button.
struct ZoomFit
{
    QString label; // "Width", "Height", "Page"
    QString tooltip;
    double zoom = 1; // the zoom factor the preset leads to
    std::function<QCoro::Task<>()> apply;
};

// Something the zoom controls can zoom: a document viewer or a web page. Zoom factors are
// plain numbers, 1.0 = 100 %. changed() fires whenever any member may have changed.
class VELORAN_APP_CORE_EXPORT ZoomTarget : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The target can report and change its zoom now.
    virtual bool isReady() const = 0;
    // Meaningful only while ready.
    virtual double zoom() const = 0;
    virtual double minZoom() const = 0;
    virtual double maxZoom() const = 0;
    // Presets in button order; may be empty.
    virtual const QList<ZoomFit>& fits() = 0;
    // Completes when the target has applied the zoom.
    virtual QCoro::Task<> setZoom(double zoom) = 0;

signals:
    void changed();
};

} // namespace veloran
