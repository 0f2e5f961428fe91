#pragma once

#include "app/app_export.h"

#include <QAbstractButton>
#include <QFont>

namespace veloran {

// The rail's expand/collapse button, drawn like a rail entry and animated with the rail's
// extension: icon only while collapsed (with its tooltip), icon and label while extended.
class AutoDismissTooltip;

class VELORAN_APP_EXPORT NavigationRailToggleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NavigationRailToggleButton(QWidget* parent = nullptr);

    void setGlyph(char32_t codePoint);
    char32_t glyph() const { return m_glyph; }
    void setLabel(const QString& label);
    const QString& label() const { return m_label; }
    void setRailTooltip(const QString& tooltip);
    // `extension` 0 (collapsed) … 1 (extended); `themeExtendedWidth` is the rail theme's
    // extended width (not the label-driven one).
    void setExtension(
        qreal extension, qreal minWidth, qreal themeExtendedWidth, const QFont& labelFont);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AutoDismissTooltip* m_tooltipControl;
    char32_t m_glyph = 0;
    QString m_label;
    QString m_tooltip;
    qreal m_extension = 0;
    qreal m_minWidth = 80;
    qreal m_themeExtendedWidth = 256;
    QFont m_labelFont;
};

} // namespace veloran
