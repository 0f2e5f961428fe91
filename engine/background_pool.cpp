#include "engine/background_pool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>
#include <cstdio>

namespace veloran {

namespace {
QMutex poolLock;
QThreadPool* pool = nullptr;

void stopPool()
{
    QThreadPool* stopping = nullptr;
    {
        const QMutexLocker lock(&poolLock);
        std::swap(stopping, pool);
    }
    if (!stopping)
        return;
    if (stopping->waitForDone(int(backgroundPoolStopLimit.count()))) {
        delete stopping;
        return;
    }
    // Deleting it would wait for the job without end.
    std::fprintf(stderr,
        "Veloran: a background job did not end within %lld ms; the process "
        "ends without it.\n",
        static_cast<long long>(backgroundPoolStopLimit.count()));
}
} // namespace

QThreadPool& backgroundPool()
{
    const QMutexLocker lock(&poolLock);
    if (!pool) {
        pool = new QThreadPool();
        pool->setObjectName(QStringLiteral("Veloran background"));
        // Post routines run last added first: whatever started using the pool after this
        // (the PDF worker, which frees documents as it stops) stops before the pool does. A
        // job started after the pool stopped gets a new pool, which the end stops in turn.
        if (QCoreApplication::instance())
            qAddPostRoutine(stopPool);
    }
    return *pool;
}

} // namespace veloran
