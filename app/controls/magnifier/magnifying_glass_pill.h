#pragma once

#include "app/app_export.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace veloran {

// The small stadium beside the lens: the magnification with − and + buttons. A button whose
// step does not exist is disabled.
class VELORAN_APP_EXPORT MagnifyingGlassPill : public QWidget
{
    Q_OBJECT

public:
    explicit MagnifyingGlassPill(QWidget* parent);

    void setMagnification(double magnification);
    QToolButton* lessButton() const { return m_less; }
    QToolButton* moreButton() const { return m_more; }
    QLabel* label() const { return m_label; }

signals:
    void lessRequested();
    void moreRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    QToolButton* m_less;
    QLabel* m_label;
    QToolButton* m_more;
};

} // namespace veloran
