#include "app/controls/typing_panel_field.h"

#include <QVBoxLayout>

namespace veloran {

namespace {
constexpr qreal arrowsWidth = 96;
constexpr qreal innerMargin = 8;
} // namespace

TypingPanelGeometry typingPanelGeometry(qreal fieldWidth, qreal viewWidth, qreal keyboardInset,
                                        bool showArrows)
{
    TypingPanelGeometry g;
    g.arrowsUsed = showArrows
        && fieldWidth + arrowsWidth + 2 * innerMargin <= viewWidth - 2 * innerMargin;
    const qreal arrows = g.arrowsUsed ? arrowsWidth : 0;
    g.width = qMin(fieldWidth + arrows + 2 * innerMargin, viewWidth - 2 * innerMargin);
    g.left = qMax((viewWidth - g.width) / 2, innerMargin);
    g.bottom = keyboardInset + innerMargin;
    g.fieldCopyWidth = qMax<qreal>(g.width - arrows - 2 * innerMargin, 0);
    return g;
}

TypingPanelField::TypingPanelField(QWidget* field, QWidget* parent)
    : QWidget(parent), field_(field)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setFocusProxy(field);
}

} // namespace veloran
