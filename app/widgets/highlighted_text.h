#pragma once

#include "app/app_export.h"
#include "app/common/search_text.h"
#include "app/theme/highlighted_spans.h"
#include "app/theme/text_style.h"

#include <QWidget>
#include <optional>

class QTextLayout;

namespace veloran {

// Wrapping text in a base style with the matches of a search query marked in the theme's
// search highlight style (accent- and case-insensitive). Given spans of its own instead, it
// shows them as they are. Cut after `maxLines` lines with an ellipsis when set.
class VELORAN_APP_EXPORT HighlightedText : public QWidget
{
    Q_OBJECT

public:
    explicit HighlightedText(QWidget* parent = nullptr);
    HighlightedText(const QString& text, const QString& query, const TextStyle& style = {},
        QWidget* parent = nullptr);

    void setText(const QString& text);
    void setQuery(const QString& query);
    void setBaseStyle(const TextStyle& style);
    // Shows these spans instead of the text and query.
    void setSpans(const QList<TextSpan>& spans);
    void setMaxLines(std::optional<int> maxLines);

    QString text() const;
    QString query() const { return m_query; }
    const TextStyle& baseStyle() const { return m_style; }
    // The spans shown now.
    QList<TextSpan> spans() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid;
    Laid layOut(int width) const;
    QFont baseFont() const;

    QString m_text;
    QString m_query;
    TextStyle m_style;
    std::optional<QList<TextSpan>> m_ownSpans;
    std::optional<int> m_maxLines;
};

} // namespace veloran
