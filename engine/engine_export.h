/*
 * Exports marked symbols when building the engine, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_ENGINE_BUILDING)
#define VELORAN_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_ENGINE_EXPORT Q_DECL_IMPORT
#endif
