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

    const QString& title() const { return title_; }
    IconGlyph icon() const { return icon_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    QString title_;
    IconGlyph icon_;
    QWidget* iconView_;
    QLabel* titleLabel_;
    QLabel* messageLabel_;
};

} // namespace veloran
