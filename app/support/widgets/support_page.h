#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"
#include "app/support/support_email_service.h"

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

class AppLogService;

// The run's services the Support page prepares messages with; not owned. Without a support
// service the page offers the message to copy by hand, without a log nothing is logged.
struct SupportPageServices
{
    SupportEmailService* supportEmail = nullptr;
    AppLogService* log = nullptr;
};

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
    SupportPage(bool isActive, std::function<bool()> onExitFocus, SupportPageServices services,
        QWidget* parent = nullptr);
    ~SupportPage() override;

    // The hub's builder over `services`: a new page, or `current` told its activity.
    static std::function<QWidget*(
        QWidget* parent, bool isActive, std::function<bool()> onExitFocus, QWidget* current)>
    builder(SupportPageServices services);

    bool isActive() const { return m_active; }
    // Whether Support is the hub's selection; becoming active puts the focus in Summary.
    void setActive(bool active);

    SupportRequestType requestType() const { return m_requestType; }
    bool includeLogs() const;
    bool isSending() const { return m_sending; }
    bool canSend() const;

    QLineEdit* summaryField() const { return m_summary; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QPushButton* sendButton() const;
    QPushButton* typeButton(SupportRequestType type) const;
    QCheckBox* includeLogsSwitch() const { return m_includeLogs; }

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

    std::function<bool()> m_onExitFocus;
    SupportPageServices m_services;
    bool m_active = false;
    SupportRequestType m_requestType = SupportRequestType::bugReport;
    bool m_sending = false;
    CoalescedCall m_colorsCall {this, [this] { applyColors(); }};
    QScrollArea* m_scroll = nullptr;
    QLabel* m_intro = nullptr;
    QLineEdit* m_summary = nullptr;
    QPlainTextEdit* m_description = nullptr;
    SupportSendButton* m_send = nullptr;
    QPushButton* m_bugReport = nullptr;
    QPushButton* m_featureRequest = nullptr;
    QPushButton* m_other = nullptr;
    QCheckBox* m_includeLogs = nullptr;
};

} // namespace veloran
