#pragma once

#include "app/app_export.h"

#include <QCheckBox>

namespace veloran {

// An on/off switch: a 52 × 32 track with a round handle that grows and slides to the end
// when on. It stays a check box underneath, so keyboard, accessibility and `toggled` behave
// as any check box's.
class VELORAN_APP_EXPORT AppSwitch : public QCheckBox
{
    Q_OBJECT

public:
    explicit AppSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
};

} // namespace veloran
