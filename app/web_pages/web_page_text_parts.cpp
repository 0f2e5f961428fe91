/*
 * Joins a page's text from numbered parts, accepted strictly in order from part 0; a gap, a
 * mismatch or too much length discards what was gathered.
 */
#include "app/web_pages/web_page_text_parts.h"

namespace veloran {

std::optional<QString> WebPageTextParts::add(const web_view_message::Text& part)
{
    m_droppedLast = false;
    if (part.part == 0) {
        reset();
        m_version = part.version;
        m_parts = part.parts;
    } else if (m_next == 0 || part.part != m_next || part.version != m_version
        || part.parts != m_parts) {
        // Only the loss of a text already begun counts as dropped; a stray part with nothing in
        // progress does not.
        m_droppedLast = m_next != 0;
        reset();
        return std::nullopt;
    }
    if (m_text.size() + part.text.size() > maxLength) {
        reset();
        m_droppedLast = true;
        return std::nullopt;
    }
    if (part.parts == 1)
        return part.text;
    m_text += part.text;
    m_next = part.part + 1;
    if (m_next < m_parts)
        return std::nullopt;
    QString whole = std::move(m_text);
    reset();
    return whole;
}

void WebPageTextParts::reset()
{
    m_text = QString();
    m_version = 0;
    m_parts = 0;
    m_next = 0;
}

} // namespace veloran
