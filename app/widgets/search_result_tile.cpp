/*
 * Shows highlighted text on a rounded surface that fades with the selection and reports taps.
 * setSelected() animates m_surface from its present colour to targetColor(), and paintEvent()
 * fills with whatever m_surface holds, adding the hover tint above it. The text itself is drawn by
 * the child widget.
 */
#include "app/widgets/search_result_tile.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/highlighted_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace veloran {

SearchResultTile::SearchResultTile(const QList<TextSpan>& spans, bool selected,
    const TextStyle& style, std::optional<int> maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(new HighlightedText(this))
    , m_selected(selected)
    , m_animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_text->setBaseStyle(style);
    m_text->setSpans(spans);
    m_text->setMaxLines(maxLines);
    // Lets the mouse through to the tile, which handles presses over the text itself.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_text, 0, Qt::AlignTop | Qt::AlignLeft);
    // Set directly, so a tile created as selected starts in its final colour without a fade.
    m_surface = targetColor();
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_surface = value.value<QColor>();
        update();
    });
}

QColor SearchResultTile::targetColor() const
{
    return m_selected ? appThemeOf(this).selectionColor() : QColor(Qt::transparent);
}

void SearchResultTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    // Starts from the colour now shown, so a change in mid-fade turns back without a jump.
    QColor from = m_surface;
    QColor to = targetColor();
    // Fade the colour itself in or out rather than through black.
    if (from.alpha() == 0)
        from = QColor(to.red(), to.green(), to.blue(), 0);
    // Fading out from (10, 20, 30, 40) ends at (10, 20, 30, 0), since Qt::transparent is black
    // with zero alpha.
    if (to.alpha() == 0)
        to = QColor(from.red(), from.green(), from.blue(), 0);
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

void SearchResultTile::setSpans(const QList<TextSpan>& spans)
{
    m_text->setSpans(spans);
}

void SearchResultTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, m_surface);
    if (m_hovered)
        painter.fillPath(path, withOpacity(appThemeOf(this).colorScheme.onSurface, 0.08));
}

void SearchResultTile::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores presses by default, and the release would then go to the parent that took
    // the press.
    event->accept();
}

void SearchResultTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the tile before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void SearchResultTile::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void SearchResultTile::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

} // namespace veloran
