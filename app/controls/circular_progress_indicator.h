#pragma once

#include "app/app_export.h"

#include <QVariantAnimation>
#include <QWidget>

namespace veloran {

// An indeterminate circular progress indicator: an arc turning once a second, in the
// primary colour, ticking only while shown.
class VELORAN_APP_EXPORT CircularProgressIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit CircularProgressIndicator(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_turn;
};

} // namespace veloran
