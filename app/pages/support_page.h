#pragma once

#include "app/app_export.h"
#include "app/services/support_email_service.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace veloran {

class SupportSendButton;

// The form that prepares a support request: address, type, whether to attach the logs, a
// summary and a description. "Prepare Message" hands it to the support e-mail service and then
// confirms, or shows the fallback panel when no mail client took the message. The hub keeps
// the page alive while hidden, so a half-written request survives.
//
// Tab is steered by the controls after Prepare Message: through the type buttons to the
// switch, and from the switch out to the hub's rail (`onExitFocus`).
class VELORAN_APP_EXPORT SupportPage : public QWidget
{
    Q_OBJECT

public:
    // `onExitFocus` moves the focus to the hub's Support entry and answers whether it could.
    SupportPage(bool isActive, std::function<bool()> onExitFocus, QWidget* parent = nullptr);
    ~SupportPage() override;

    // The hub's builder: a new page, or `current` told its activity.
    static QWidget* build(
        QWidget* parent, bool isActive, std::function<bool()> onExitFocus, QWidget* current);

    bool isActive() const { return active_; }
    // Whether Support is the hub's selection; becoming active puts the focus in Summary.
    void setActive(bool active);

    SupportRequestType requestType() const { return requestType_; }
    bool includeLogs() const;
    bool isSending() const { return sending_; }
    bool canSend() const;

    QLineEdit* summaryField() const { return summary_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPushButton* sendButton() const;
    QPushButton* typeButton(SupportRequestType type) const;
    QCheckBox* includeLogsSwitch() const { return includeLogs_; }

    // Runs what "Prepare Message" runs.
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    void setRequestType(SupportRequestType type);
    void handleChanged();
    void resetFormToInitialState();
    void scheduleSummaryFocusIfActive();
    void focusSummaryIfActive(bool retry);
    void setSending(bool sending);
    void copyToClipboard(const QString& text, const QString& what);
    void showSnack(const QString& text);
    QWidget* tabTarget(QObject* from, bool backward) const;

    static QCoro::Task<> prepareMessage(QPointer<SupportPage> page);
    static QCoro::Task<> revealAttachment(QPointer<SupportPage> page, QString path);

    std::function<bool()> onExitFocus_;
    bool active_ = false;
    SupportRequestType requestType_ = SupportRequestType::bugReport;
    bool sending_ = false;
    bool colorsQueued_ = false;
    QScrollArea* scroll_ = nullptr;
    QLabel* intro_ = nullptr;
    QLineEdit* summary_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    SupportSendButton* send_ = nullptr;
    QPushButton* bugReport_ = nullptr;
    QPushButton* featureRequest_ = nullptr;
    QPushButton* other_ = nullptr;
    QCheckBox* includeLogs_ = nullptr;
};

} // namespace veloran
