#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"

#include <QAbstractButton>
#include <QColor>
#include <optional>

class QPainter;

namespace veloran {

// What the side menu's rows share: a row at least 56 high whose stadium (inset 12 on each
// side) takes the clicks, Return or Enter that press it, a focus ring only when the keyboard
// brought the focus, and the icon, 12 of space and the label inside the stadium.
class VELORAN_APP_EXPORT SideMenuRow : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 56;
    static constexpr int outerMargin = 12;
    static constexpr int innerMargin = 16;

    const QString& label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    SideMenuRow(const QString& label, TypeScale labelScale, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    // The stadium the row draws its indicator and ink in.
    QRectF indicatorRect() const;

    struct Look
    {
        std::optional<QColor> indicator; // the stadium's fill, when it has one
        QColor ink; // the layer pressed and hovered rows are tinted with
        QColor foreground; // icon and label
        IconGlyph icon;
        IconFill fill = IconFill::outlined;
    };
    void paintRow(QPainter& painter, const Look& look) const;

private:
    QString m_label;
};

} // namespace veloran
