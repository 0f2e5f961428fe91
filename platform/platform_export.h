/*
 * Exports the marked classes while the library itself builds and imports them for its users.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_PLATFORM_BUILDING)
#define VELORAN_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_PLATFORM_EXPORT Q_DECL_IMPORT
#endif
