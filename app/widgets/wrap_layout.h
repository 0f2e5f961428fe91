#pragma once

#include "app/app_export.h"

#include <QLayout>
#include <QList>

namespace veloran {

// Lays its items out side by side, centred, and starts a new row below when the next item
// does not fit in the width: buttons that wrap in a narrow window instead of being cut off.
// `spacing` lies between items of a row and between rows.
class VELORAN_APP_EXPORT WrapLayout : public QLayout
{
    Q_OBJECT

public:
    explicit WrapLayout(int spacing, QWidget* parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); answers the height.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

} // namespace veloran
