/*
 * Turns background filling off on both widgets only after setWidget(), which switches it on for
 * the content.
 */
#include "app/widgets/transparent_scroll_content.h"

#include <QScrollArea>

namespace veloran {

void setTransparentScrollContent(QScrollArea* scroll, QWidget* content)
{
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

} // namespace veloran
