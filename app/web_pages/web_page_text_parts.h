#pragma once

#include "app/app_core_export.h"
#include "app/web_pages/web_view_navigation_message.h"

#include <QString>
#include <optional>

namespace veloran {

// Joins the parts of one page text as the page sends them. Parts must come in order, all of
// one version and one count; a part 0 starts a new text and drops an unfinished one. A part
// out of turn, or a text growing past `maxLength`, drops what was gathered: the page sends a
// whole new text when asked again, and a page cannot make us keep more than one text.
class VELORAN_APP_CORE_EXPORT WebPageTextParts
{
public:
    // Room for the longest text the page script reads, with a margin.
    static constexpr qsizetype maxLength = 8 * 1024 * 1024;

    // The whole text once `part` completes it; none while parts are missing or when `part`
    // is refused.
    std::optional<QString> add(const web_view_message::Text& part);
    // Whether the last add() refused its part and so dropped a text it was gathering.
    bool droppedLast() const { return m_droppedLast; }
    void reset();

private:
    QString m_text;
    int m_version = 0;
    int m_parts = 0;
    int m_next = 0; // 0 while no text is being gathered
    bool m_droppedLast = false;
};

} // namespace veloran
