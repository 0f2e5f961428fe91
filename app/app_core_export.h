/*
 * Exports the core library's symbols while building it, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_APP_CORE_BUILDING)
#define VELORAN_APP_CORE_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_APP_CORE_EXPORT Q_DECL_IMPORT
#endif
