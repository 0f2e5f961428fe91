#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QAbstractButton>

namespace veloran {

// The side menu's last row: an action rather than a destination, never selected. At least
// 56 high, a stadium ink reaction, the icon and the label in the on-surface-variant colour.
class VELORAN_APP_EXPORT SideMenuQuitRow : public QAbstractButton
{
    Q_OBJECT

public:
    SideMenuQuitRow(IconGlyph icon, const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF inkRect() const;

    IconGlyph icon_;
    QString label_;
    bool keyboardFocus_ = false; // the focus ring shows only when the keyboard brought it
};

} // namespace veloran
