#pragma once

#include "app/app_export.h"
#include "app/common/search_text.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/text_style.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace veloran {

class HighlightedText;

// One search result: the snippet on a rounded surface that shows the selection colour while
// the result is the current match (animated over 200 ms); a click emits tapped().
class VELORAN_APP_EXPORT SearchResultTile : public QWidget
{
    Q_OBJECT

public:
    SearchResultTile(const QList<TextSpan>& spans, bool selected, const TextStyle& style = {},
        std::optional<int> maxLines = std::nullopt, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSpans(const QList<TextSpan>& spans);
    HighlightedText* textView() const { return m_text; }
    // The surface colour now drawn (it moves during the selection animation).
    QColor surfaceColor() const { return m_surface; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor targetColor() const;

    HighlightedText* m_text;
    bool m_selected;
    bool m_hovered = false;
    QColor m_surface;
    QVariantAnimation* m_animation;
};

} // namespace veloran
