/*
 * Exports the application library's symbols while building it, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_APP_BUILDING)
#define VELORAN_APP_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_APP_EXPORT Q_DECL_IMPORT
#endif
