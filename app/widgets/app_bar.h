#pragma once

#include "app/app_export.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace veloran {

class AppBarButton;

// The shell's top bar on the inverse-primary colour: the "Main Menu" button, the title, the
// buttons that depend on the page shown, then Back and Forward. The shell decides what each
// button does and when it shows.
class VELORAN_APP_EXPORT AppBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int barHeight = 64;

    explicit AppBar(QWidget* parent = nullptr);

    AppBarButton* menuButton() const { return m_menuButton; }
    AppBarButton* backButton() const { return m_backButton; }
    AppBarButton* forwardButton() const { return m_forwardButton; }

    QString title() const;
    void setTitle(const QString& title);
    // Places a page-dependent button before Back and Forward, after those added earlier.
    void addContextAction(QWidget* button);
    // Reads every button's shortcut hint again.
    void refreshHints();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    AppBarButton* m_menuButton;
    QLabel* m_title;
    QHBoxLayout* m_contextActions;
    AppBarButton* m_backButton;
    AppBarButton* m_forwardButton;
};

} // namespace veloran
