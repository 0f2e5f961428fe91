/*
 * Shows one search result as highlighted text on a rounded surface and calls onTap_ when it is
 * clicked. surface_ is the colour painted at the moment; setSelected animates it towards
 * targetColor(). The hover tint is painted as a separate layer, so it does not disturb a running
 * fade.
 */
#include "app/controls/search_result_tile.h"

#include "app/controls/highlighted_text.h"
#include "app/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace veloran {

SearchResultTile::SearchResultTile(const QList<TextSpan>& spans, std::function<void()> onTap,
                                   bool selected, const TextStyle& style,
                                   std::optional<int> maxLines, QWidget* parent)
    : QWidget(parent),
      text_(new HighlightedText(this)),
      onTap_(std::move(onTap)),
      selected_(selected),
      animation_(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    text_->setBaseStyle(style);
    text_->setSpans(spans);
    text_->setMaxLines(maxLines);
    // Lets presses on the text reach the tile, which handles the click.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(text_, 0, Qt::AlignTop | Qt::AlignLeft);
    // A tile created as selected starts in its final colour, without a fade.
    surface_ = targetColor();
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        surface_ = value.value<QColor>();
        update();
    });
}

QColor SearchResultTile::targetColor() const
{
    return selected_ ? appThemeOf(this).selectionColor() : QColor(Qt::transparent);
}

void SearchResultTile::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // Stopped before surface_ is read, so a change in the middle of a fade continues from the
    // colour on screen.
    animation_->stop();
    QColor from = surface_;
    QColor to = targetColor();
    // Fade the colour itself in or out rather than through black.
    if (from.alpha() == 0)
        from = QColor(to.red(), to.green(), to.blue(), 0);
    // Qt::transparent is black with alpha 0. Deselecting from (80, 120, 200, 255) therefore ends
    // at (80, 120, 200, 0).
    if (to.alpha() == 0)
        to = QColor(from.red(), from.green(), from.blue(), 0);
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

void SearchResultTile::setSpans(const QList<TextSpan>& spans)
{
    text_->setSpans(spans);
}

void SearchResultTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, surface_);
    if (hovered_)
        painter.fillPath(path, withOpacity(appThemeOf(this).colorScheme.onSurface, 0.08));
}

void SearchResultTile::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing to the parent and makes the release arrive here.
    event->accept();
}

void SearchResultTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && onTap_) {
        onTap_();
    }
}

void SearchResultTile::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void SearchResultTile::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

} // namespace veloran
