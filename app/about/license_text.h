#pragma once

#include "app/app_core_export.h"

#include <QString>

namespace veloran {

// Tidying of licence texts as they come out of source headers, applied before they are
// shown. Both work on line-feed separated text and never drop a line.

// Removes "//" comment prefixes, and block-comment openers, closers and "*" gutters when the
// text looks like a block-comment body (some line is a lone "*"). Emptied lines stay blank.
VELORAN_APP_CORE_EXPORT QString stripCommentMarkers(const QString& text);

// Joins hard-wrapped bullet items ("* " or "- ") into one line each and separates
// consecutive bullets by one blank line.
VELORAN_APP_CORE_EXPORT QString joinBulletLines(const QString& text);

} // namespace veloran
