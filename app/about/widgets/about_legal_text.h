#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>

class QTextCursor;

namespace veloran {

// A run of a legal text line with its emphasis.
struct LegalTextSpan
{
    QString text;
    bool bold = false;
    bool italic = false;

    bool operator==(const LegalTextSpan&) const = default;
};

// One shown line of a legal text.
struct LegalTextBlock
{
    enum class Kind { heading, subheading, bullet, paragraph };
    Kind kind = Kind::paragraph;
    QList<LegalTextSpan> spans;

    bool operator==(const LegalTextBlock&) const = default;
};

// The small markup of the terms of use and the licence: "# " headings, "## " subheadings,
// "- " bullets, other lines paragraphs ("<address>" loses its brackets); inside a line
// "***x***" is bold italic and "**x**" bold. Empty lines are skipped.
VELORAN_APP_EXPORT QList<LegalTextBlock> parseLegalText(const QString& text);
VELORAN_APP_EXPORT QList<LegalTextSpan> parseLegalInline(const QString& line);

// Appends the blocks at the cursor in the theme's type scale; the colour is the text colour of
// the document's view, which follows the theme.
VELORAN_APP_EXPORT void appendLegalText(QTextCursor& cursor, const QList<LegalTextBlock>& blocks);

} // namespace veloran
