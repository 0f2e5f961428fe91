#pragma once

#include "app/app_export.h"
#include "app/common/clock.h"
#include "app/widgets/snack_message.h"

#include <QPointer>
#include <QWidget>
#include <deque>
#include <memory>

class QLabel;
class QPushButton;

namespace veloran {

// Shows snack messages floating at the bottom of its area, one at a time: a message shown
// while another is up waits for it to go. Pages find the host of their area with maybeOf. In a
// navigator's screen the messages float above its dialogs too.
class VELORAN_APP_EXPORT SnackMessageHost : public QWidget
{
    Q_OBJECT

public:
    // Floats over `area` (its parent) and is found by the widgets inside `area`. A message's
    // duration runs on `clock`.
    explicit SnackMessageHost(QWidget* area, Clock& clock = Clock::system());
    ~SnackMessageHost() override;

    static SnackMessageHost* maybeOf(const QWidget* context);

    void showMessage(SnackMessage message);
    // Hides the message now shown, if any; the next waiting one follows.
    void hideCurrentMessage();
    // Hides the current message and drops the waiting ones.
    void clearMessages();

    bool isShowingMessage() const { return m_showing; }
    QString currentText() const;

signals:
    void messageShown(const QString& text);
    void messageHidden(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showNext();
    void place();
    void runAction();

    QPointer<QWidget> m_area;
    QLabel* m_label;
    QPushButton* m_actionButton;
    std::unique_ptr<ClockTimer> m_timer;
    std::deque<SnackMessage> m_waiting;
    SnackMessage m_current;
    bool m_showing = false;
};

} // namespace veloran
