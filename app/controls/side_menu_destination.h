#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QAbstractButton>

namespace veloran {

// One destination of the side menu: a 56-high row with the icon, 12 of space and the label,
// on a stadium indicator while selected. The selected icon is drawn filled.
class VELORAN_APP_EXPORT SideMenuDestination : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 56;
    static constexpr int outerMargin = 12;
    static constexpr int innerMargin = 16;

    SideMenuDestination(
        IconGlyph icon, IconGlyph selectedIcon, const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return label_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    // The stadium the row draws its indicator and ink in.
    QRectF indicatorRect() const;

private:
    IconGlyph icon_;
    IconGlyph selectedIcon_;
    QString label_;
    bool selected_ = false;
    bool keyboardFocus_ = false; // the focus ring shows only when the keyboard brought it
};

} // namespace veloran
