#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QScrollArea>
#include <QString>

class QLabel;

namespace veloran {

// The page of a tool that is announced but not built: its icon, its title and a line saying
// that the page is under construction, centred and scrollable.
class VELORAN_APP_EXPORT PlaceholderPage : public QScrollArea
{
    Q_OBJECT

public:
    static const QString underConstructionText;

    // `icon` is drawn filled.
    PlaceholderPage(const QString& title, IconGlyph icon, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    IconGlyph icon() const { return m_icon; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    QString m_title;
    IconGlyph m_icon;
    QWidget* m_iconView;
    QLabel* m_titleLabel;
    QLabel* m_messageLabel;
};

} // namespace veloran
