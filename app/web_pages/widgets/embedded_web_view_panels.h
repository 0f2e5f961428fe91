#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace veloran {

// The card frame shared by a web page's error card and its unsupported panel: at most 420
// wide, 24 margin and 24 padding, corners of 16, the surface colour with a one-pixel border
// in the outline colour. Centre it with centredWebViewCard.
class VELORAN_APP_EXPORT WebViewCardFrame : public QWidget
{
    Q_OBJECT

public:
    explicit WebViewCardFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The error card: title, description, then "Retry" (filled) and "Open in Browser"
// (outlined) side by side.
class VELORAN_APP_EXPORT WebViewErrorCard : public QWidget
{
    Q_OBJECT

public:
    explicit WebViewErrorCard(QWidget* parent);

    void setTexts(const QString& title, const QString& description);
    QLabel* title() const { return m_title; }
    QLabel* description() const { return m_description; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* openInBrowserButton() const { return m_openInBrowser; }

private:
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_retry;
    QPushButton* m_openInBrowser;
};

// Shown in place of the web view where no web view can be made.
class VELORAN_APP_EXPORT WebViewUnsupportedPanel : public QWidget
{
    Q_OBJECT

public:
    static const QString message;

    explicit WebViewUnsupportedPanel(QWidget* parent);

    QPushButton* openInBrowserButton() const { return m_openInBrowser; }

private:
    QPushButton* m_openInBrowser;
};

} // namespace veloran
