#pragma once

#include "app/app_export.h"

#include <QPlainTextEdit>

namespace veloran {

// A multi-line text field as tall as its text: `minLines` lines when empty or short, one more
// line for each further line of text (wrapped lines count as the field shows them), up to
// `maxLines`, beyond which it scrolls.
class VELORAN_APP_EXPORT GrowingPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    GrowingPlainTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    // The lines of text as the field wraps them at its current width.
    int wrappedLineCount() const;
    // The height of one line of text in logical pixels.
    qreal lineHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitHeight();

    int m_minLines;
    int m_maxLines;
};

} // namespace veloran
