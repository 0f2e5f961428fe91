/*
 * Exports marked classes while the host library builds, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_HOST_BUILDING)
#define VELORAN_HOST_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_HOST_EXPORT Q_DECL_IMPORT
#endif
