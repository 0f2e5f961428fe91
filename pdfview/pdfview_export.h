/*
 * Switches between exporting the library's symbols while it is built and importing them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELORAN_PDFVIEW_BUILDING)
#define VELORAN_PDFVIEW_EXPORT Q_DECL_EXPORT
#else
#define VELORAN_PDFVIEW_EXPORT Q_DECL_IMPORT
#endif
