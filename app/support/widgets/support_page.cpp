/*
 * Builds the support form and carries one request from the button press to its closing dialog. The
 * text fields and the busy flag feed a single check that enables the button, whose click starts a
 * coroutine: it may ask about logs first, then copies the form's values, waits for the e-mail
 * service and ends in a confirmation or the fallback panel. The page can be destroyed during a
 * wait, so the coroutine holds it through a QPointer and tests that before touching it again.
 * Focus runs separately: Summary takes it when the page becomes active, and an event filter steers
 * Tab among the later controls.
 */
#include "app/support/widgets/support_page.h"

#include "app/log/app_log_service.h"
#include "app/support/widgets/support_dialogs.h"
#include "app/theme/typography.h"
#include "app/widgets/app_switch.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/confirmation_dialog.h"
#include "app/widgets/growing_plain_text_edit.h"
#include "app/widgets/rounded_surface.h"
#include "app/widgets/snack_message_host.h"
#include "app/widgets/transparent_scroll_content.h"
#include "app/widgets/typing_panel_field.h"
#include "app/widgets/unopened_target_message.h"
#include "engine/async.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace veloran {

namespace {

constexpr int contentMaxWidth = 960;
constexpr int labelWidth = 120;

QString supportAddressText()
{
    return QString::fromLatin1(SupportEmailService::supportAddress);
}

// What the page shows when the service itself fails: the message as the service would build
// it, without the environment and without an attachment.
SupportComposeResult fallbackResultFromFormValues(
    SupportRequestType type, const QString& summary, const QString& description, bool includeLogs)
{
    const QString trimmedSummary = summary.trimmed();
    // The two-argument arg() fills both places in one pass, so a summary that itself contains "%1"
    // stays as typed. With the label "L" and the summary "  Crash " the text is "[L] Crash".
    return {SupportComposeStatus::fallback,
        QStringLiteral("[%1] %2").arg(supportRequestTypeLabel(type), trimmedSummary),
        SupportEmailService::buildBody(
            type, trimmedSummary, description.trimmed(), std::nullopt, includeLogs),
        std::nullopt};
}

// Call it only inside a catch block: elsewhere std::current_exception() holds nothing to describe.
QString unexpectedErrorText()
{
    return QStringLiteral("SupportPage: unexpected composeSupportEmail error: ")
        + describeException(std::current_exception());
}

// The card behind the form.
class FormCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at every paint, so the card needs no part in applyColors().
    void paintEvent(QPaintEvent*) override
    {
        paintRoundedSurface(this, 12, appThemeOf(this).colorScheme.surfaceContainerLow);
    }
};

// The fixed width makes the controls of all rows start at the same x.
QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(labelWidth);
    label->setFont(typeScaleFont(TypeScale::titleSmall, parent->font()));
    return label;
}

} // namespace

// "Prepare Message": while busy, a 16 × 16 spinning ring (stroke 2) in place of its text.
class SupportSendButton : public QPushButton
{
public:
    // The animation value is the ring's angle: one turn a second, repeated without end until
    // stop(). Each step only asks for a repaint; paintEvent() reads the angle itself.
    explicit SupportSendButton(QWidget* parent)
        : QPushButton(QStringLiteral("Prepare Message"), parent)
        , m_spin(new QVariantAnimation(this))
    {
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(1000);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setBusy(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (m_busy) {
            // The present width is pinned before the text goes, otherwise the button would shrink
            // around an empty label. Leaving the busy state puts the text back and lifts the pin
            // with 0.
            setMinimumWidth(width());
            setText(QString());
            m_spin->start();
        } else {
            m_spin->stop();
            setText(QStringLiteral("Prepare Message"));
            setMinimumWidth(0);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!m_busy)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The button is disabled while busy: the ring takes the disabled text colour.
        QPen pen(appThemeOf(this).disabledColor(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The pen is 2 wide and centred on the arc, adding 1 on each side: a 14 box gives the 16 ×
        // 16 ring.
        const QRectF box(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14);
        // QPainter counts angles in sixteenths of a degree, counter-clockwise. The minus sign
        // therefore makes the ring turn clockwise: at 90 degrees the start is -1440. The arc spans
        // 270 degrees, which leaves a quarter open so that the turning can be seen.
        const int start = int(-m_spin->currentValue().toDouble() * 16);
        painter.drawArc(box, start, 270 * 16);
    }

private:
    QVariantAnimation* m_spin;
    bool m_busy = false;
};

// The controls are built first and put to use last: setRequestType(), handleChanged() and
// applyColors() dereference them without a null check, so those calls have to stay at the end.
SupportPage::SupportPage(
    bool isActive, std::function<bool()> onExitFocus, SupportPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_onExitFocus(std::move(onExitFocus))
    , m_services(services)
    , m_active(isActive)
{
    setObjectName(QStringLiteral("supportPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(24, 24, 24, 24);
    auto* centre = new QHBoxLayout;
    rows->addLayout(centre);
    rows->addStretch(1);
    auto* column = new QWidget(content);
    // The column takes nearly all the width until it reaches its maximum, then the two outer
    // stretches share the rest. With 1248 available, the margins leave 1200, the column gets 960
    // and each side 120.
    column->setMaximumWidth(contentMaxWidth);
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Contact Support"), column);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(typeScaleFont(TypeScale::headlineSmall, font()));
    layout->addWidget(title);
    auto* intro = new QLabel(
        QStringLiteral("Use this form to prepare a bug report, feature request, or any other "
                       "support message. Fill in Summary and Description, choose the Support "
                       "Type, and prepare your request for the support team."),
        column);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
    m_intro = intro;
    layout->addWidget(intro);

    auto* card = new FormCard(column);
    card->setObjectName(QStringLiteral("supportForm"));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->setColumnStretch(1, 1);
    // An alignment with no horizontal part lets a control fill the column's width, as the text
    // fields need. Adding AlignLeft keeps the type buttons and the switch at their natural width.
    const auto addRow = [grid, card](int row, const QString& text, QWidget* control,
                            Qt::Alignment labelAlignment, Qt::Alignment controlAlignment) {
        QLabel* label = rowLabel(text, card);
        label->setAlignment(Qt::AlignRight | (labelAlignment & Qt::AlignVertical_Mask));
        grid->addWidget(label, row, 0, labelAlignment | Qt::AlignRight);
        grid->addWidget(control, row, 1, controlAlignment);
    };

    auto* address = new QLabel(supportAddressText(), card);
    address->setObjectName(QStringLiteral("supportAddress"));
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(0, QStringLiteral("Send To:"), address, Qt::AlignVCenter, Qt::AlignVCenter);

    auto* types = new QWidget(card);
    types->setObjectName(QStringLiteral("supportTypes"));
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(0);
    const auto typeButton = [&](SupportRequestType type, const QString& name, const char* radii) {
        auto* button = new QPushButton(supportRequestTypeLabel(type), types);
        button->setObjectName(name);
        button->setCheckable(true);
        // Exclusivity comes from setRequestType(), not from Qt. A click on the selected button
        // first unchecks it, and the clicked handler then checks it again, so one type stays
        // selected.
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::StrongFocus);
        // applyColors() reads this property back and inserts it into the button's style sheet, so
        // it has to be set before that runs.
        button->setProperty("segmentShape", QLatin1String(radii));
        connect(button, &QPushButton::clicked, this, [this, type] { setRequestType(type); });
        typeRow->addWidget(button);
        return button;
    };
    // One joined control: only its outer corners are round (every corner is named, since the
    // application's push buttons are round pills).
    m_bugReport = typeButton(SupportRequestType::bugReport, QStringLiteral("bugReportButton"),
        "border-radius: 0px; border-top-left-radius: 20px; border-bottom-left-radius: 20px;");
    m_featureRequest
        = typeButton(SupportRequestType::featureRequest, QStringLiteral("featureRequestButton"),
            "border-radius: 0px; border-left: none; border-right: none;");
    m_other = typeButton(SupportRequestType::other, QStringLiteral("otherButton"),
        "border-radius: 0px; border-top-right-radius: 20px; border-bottom-right-radius: 20px;");
    addRow(1, QStringLiteral("Support Type:"), types, Qt::AlignVCenter,
        Qt::AlignVCenter | Qt::AlignLeft);

    m_includeLogs = new AppSwitch(card);
    m_includeLogs->setObjectName(QStringLiteral("includeLogsSwitch"));
    m_includeLogs->setAccessibleName(QStringLiteral("Include Log Files"));
    m_includeLogs->setChecked(true);
    addRow(2, QStringLiteral("Include Log Files:"), m_includeLogs, Qt::AlignVCenter,
        Qt::AlignVCenter | Qt::AlignLeft);

    m_summary = new QLineEdit;
    m_summary->setObjectName(QStringLiteral("summaryField"));
    m_summary->setAccessibleName(QStringLiteral("Support request summary"));
    addRow(3, QStringLiteral("Summary:"), new TypingPanelField(m_summary, card), Qt::AlignVCenter,
        Qt::AlignVCenter);
    // The keyboard's action key moves on to Description.
    connect(m_summary, &QLineEdit::returnPressed, this,
        [this] { m_description->setFocus(Qt::TabFocusReason); });

    // Six lines to start with, growing with the text up to twelve.
    m_description = new GrowingPlainTextEdit(6, 12);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setAccessibleName(QStringLiteral("Support request description"));
    // Without this, Tab would insert a tab character and the keyboard could not move on to the
    // send button.
    m_description->setTabChangesFocus(true);
    // The label is aligned to the top so that it stays beside the first line as the field grows.
    addRow(4, QStringLiteral("Description:"), new TypingPanelField(m_description, card),
        Qt::AlignTop, {});

    m_send = new SupportSendButton(card);
    m_send->setObjectName(QStringLiteral("prepareMessageButton"));
    m_send->setProperty("buttonStyle", "filled");
    new AutoDismissTooltip(
        m_send, QStringLiteral("Prepare the message to be shared with the support team."));
    connect(m_send, &QPushButton::clicked, this, &SupportPage::send);
    grid->addWidget(m_send, 5, 1, Qt::AlignRight);
    layout->addWidget(card);

    setTransparentScrollContent(m_scroll, content);

    // The chain is Summary, Description, send button, the three types, switch. The text fields
    // rely on it alone; the controls after them also get the event filter below, which repeats the
    // same order in tabTarget(). Keep the two in step.
    setTabOrder(m_summary, m_description);
    setTabOrder(m_description, m_send);
    setTabOrder(m_send, m_bugReport);
    setTabOrder(m_bugReport, m_featureRequest);
    setTabOrder(m_featureRequest, m_other);
    setTabOrder(m_other, m_includeLogs);
    for (QWidget* control : {static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_bugReport),
             static_cast<QWidget*>(m_featureRequest), static_cast<QWidget*>(m_other),
             static_cast<QWidget*>(m_includeLogs)})
        control->installEventFilter(this);

    applyColors();
    connect(m_summary, &QLineEdit::textChanged, this, &SupportPage::handleChanged);
    connect(m_description, &QPlainTextEdit::textChanged, this, &SupportPage::handleChanged);
    // m_requestType already holds this value, but no button is checked yet; the call brings them
    // into line. handleChanged() then disables the send button, as both fields are empty.
    setRequestType(SupportRequestType::bugReport);
    handleChanged();
    scheduleSummaryFocusIfActive();
}

SupportPage::~SupportPage() = default;

void SupportPage::applyColors()
{
    // Colours are written as #AARRGGBB, which keeps their alpha in the style sheet.
    const AppColorScheme& colors = appThemeOf(this).colorScheme;
    // Style sheets, not palettes: a new application style sheet re-polishes every widget and
    // puts back the palettes they had before.
    m_intro->setStyleSheet(
        QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name(QColor::HexArgb)));
    const QString onSurface = colors.onSurface.name(QColor::HexArgb);
    for (QPushButton* button : {m_bugReport, m_featureRequest, m_other}) {
        // The segment's own shape (%3) comes after the general border, so the middle button's
        // "border-left: none" wins over it. A height of 38 plus two 1px borders is 40, which makes
        // the 20px corners of the outer buttons half circles.
        button->setStyleSheet(
            QStringLiteral("QPushButton { min-height: 38px; padding: 0 16px; color: %1;"
                           " background-color: transparent; border: 1px solid %2; %3 }"
                           "QPushButton:checked { background-color: %4; color: %5; }"
                           "QPushButton:focus { border: 2px solid %1; }")
                .arg(onSurface, colors.outline.name(QColor::HexArgb),
                    button->property("segmentShape").toString(),
                    colors.secondaryContainer.name(QColor::HexArgb),
                    colors.onSecondaryContainer.name(QColor::HexArgb)));
    }
}

// Events can arrive while the constructor is still running, hence the test of m_intro.
// applyColors() styles only children, so it does not send this widget another StyleChange and
// start a loop.
void SupportPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The application's palette and style sheet change with the theme; the page's own colours
    // follow once both are in place.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_intro)
        m_colorsCall.schedule();
}

// The returned function keeps a copy of the service pointers, so the services must outlive it and
// the pages it makes. When `current` is already a support page, only its activity is updated: it
// keeps the exit callback and services it was constructed with. A null or different `current`
// leads to a new page.
std::function<QWidget*(
    QWidget* parent, bool isActive, std::function<bool()> onExitFocus, QWidget* current)>
SupportPage::builder(SupportPageServices services)
{
    return [services](QWidget* parent, bool isActive, std::function<bool()> onExitFocus,
               QWidget* current) -> QWidget* {
        if (auto* page = qobject_cast<SupportPage*>(current)) {
            page->setActive(isActive);
            return page;
        }
        return new SupportPage(isActive, std::move(onExitFocus), services, parent);
    };
}

// Being told the same state again does nothing, so a repeated call cannot pull the focus back to
// Summary while the user is in another field.
void SupportPage::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_active)
        scheduleSummaryFocusIfActive();
}

bool SupportPage::includeLogs() const
{
    return m_includeLogs->isChecked();
}

QPushButton* SupportPage::sendButton() const
{
    return m_send;
}

QPushButton* SupportPage::typeButton(SupportRequestType type) const
{
    switch (type) {
    case SupportRequestType::bugReport:
        return m_bugReport;
    case SupportRequestType::featureRequest:
        return m_featureRequest;
    case SupportRequestType::other:
        break;
    }
    return m_other;
}

// Text of spaces or line breaks alone counts as empty. The busy flag blocks a second request while
// one is being composed.
bool SupportPage::canSend() const
{
    return !m_summary->text().trimmed().isEmpty()
        && !m_description->toPlainText().trimmed().isEmpty() && !m_sending;
}

// setChecked() does not emit clicked, so this does not call itself through the buttons' handlers.
void SupportPage::setRequestType(SupportRequestType type)
{
    m_requestType = type;
    for (const SupportRequestType each : {SupportRequestType::bugReport,
             SupportRequestType::featureRequest, SupportRequestType::other})
        typeButton(each)->setChecked(each == type);
}

void SupportPage::handleChanged()
{
    m_send->setEnabled(canSend());
}

// The flag has to change before handleChanged(), because canSend() reads it.
void SupportPage::setSending(bool sending)
{
    m_sending = sending;
    m_send->setBusy(sending);
    handleChanged();
}

// The check is repeated here because callers can reach this without the button, whose disabled
// state would otherwise be the only guard.
void SupportPage::send()
{
    if (!canSend())
        return;
    detach(prepareMessage(this));
}

// Static, with the page as a QPointer by value: the pointer lives in the coroutine and turns null
// if the page is destroyed, where a captured `this` would dangle. The page must be alive at the
// start, as the first line uses it unchecked.
QCoro::Task<> SupportPage::prepareMessage(QPointer<SupportPage> page)
{
    if (page->includeLogs()) {
        ConfirmationDialogOptions options;
        options.title = QStringLiteral("Attach log files?");
        options.message = QStringLiteral("Log files may include technical details about your "
                                         "session. Do you want to include them?");
        options.confirmLabel = QStringLiteral("Include Logs");
        auto asking = showConfirmationDialog(page, std::move(options));
        // Declining cancels the whole request instead of going on without logs; for that the user
        // turns the switch off, which also skips this question.
        const bool include = co_await std::move(asking);
        if (!include || !page)
            co_return;
        // The form may have changed behind the dialog.
        if (!page->canSend())
            co_return;
    }
    // No wait lies between the canSend() check and this flag. If send() ran twice while questions
    // were open, the first to get here blocks the other at its own check.
    page->setSending(true);
    // Everything needed is copied before the next wait: the fields stay editable meanwhile, and
    // the page may be gone when the service answers.
    const SupportRequestType type = page->m_requestType;
    const QString summary = page->m_summary->text();
    const QString description = page->m_description->toPlainText();
    const bool includeLogs = page->includeLogs();
    const SupportPageServices services = page->m_services;
    // Prepared up front so that a null service goes straight to the fallback panel.
    SupportComposeResult result
        = fallbackResultFromFormValues(type, summary, description, includeLogs);
    if (services.supportEmail) {
        try {
            auto composing = services.supportEmail->composeSupportEmail(
                type, summary, description, includeLogs);
            result = co_await std::move(composing);
        } catch (...) {
            // C++ forbids co_await in a catch block, so the log call is detached. It uses the
            // local copy of the services and works even if the page has gone.
            if (services.log)
                detach(services.log->log(unexpectedErrorText()));
            result = fallbackResultFromFormValues(type, summary, description, includeLogs);
        }
    }
    if (!page)
        co_return;
    // The ring stops before either dialog opens, since both are awaited until the user closes
    // them.
    page->setSending(false);

    if (result.status == SupportComposeStatus::nativeComposerLaunched) {
        auto asking = showSupportPrepareSuccessDialog(page, supportAddressText());
        const bool clear = co_await std::move(asking);
        if (clear && page)
            page->resetFormToInitialState();
        co_return;
    }
    // Every other status ends here. The form is not cleared, so the user can correct it and try
    // again.
    SupportFallbackPanelOptions options;
    options.supportAddress = supportAddressText();
    options.body = result.body;
    options.attachmentPath = result.attachmentPath;
    // The panel holds these callbacks and may outlive the page, so they capture the QPointer. The
    // copy callback tests it here; revealAttachment() does its own test.
    options.copy = [page](const QString& text, const QString& what) {
        if (page)
            page->copyToClipboard(text, what);
    };
    options.reveal = [page](const QString& path) { detach(revealAttachment(page, path)); };
    auto showing = showSupportFallbackPanel(page, std::move(options));
    co_await std::move(showing);
}

// The path is taken by value because the coroutine may go on after the caller's string is gone. A
// null page or service counts as not revealed, and the message appears only if the page still
// exists after the wait.
QCoro::Task<> SupportPage::revealAttachment(QPointer<SupportPage> page, QString path)
{
    SupportEmailService* service = page ? page->m_services.supportEmail : nullptr;
    bool revealed = false;
    if (service) {
        auto revealing = service->revealOrShareAttachment(path);
        revealed = co_await std::move(revealing);
    }
    // With the file's path, to find it by other means.
    if (!revealed && page)
        showUnopenedTargetMessage(page, QStringLiteral("Could not open the log file."), path);
}

void SupportPage::copyToClipboard(const QString& text, const QString& what)
{
    QApplication::clipboard()->setText(text);
    showSnack(QStringLiteral("Copied ") + what);
}

// Without a host the text goes to the log as a warning and the user sees nothing.
void SupportPage::showSnack(const QString& text)
{
    SnackMessageHost* host = SnackMessageHost::maybeOf(this);
    if (!host) {
        qWarning("Support page: no place for the message \"%s\"", qUtf8Printable(text));
        return;
    }
    SnackMessage message;
    message.text = text;
    message.durationMs = 4000;
    host->showMessage(std::move(message));
}

// Clearing the fields emits textChanged, which disables the send button through handleChanged().
// Focus moves only on the active page, so a hidden one does not take it from elsewhere.
void SupportPage::resetFormToInitialState()
{
    m_summary->clear();
    m_description->clear();
    setRequestType(SupportRequestType::bugReport);
    m_includeLogs->setChecked(true);
    if (m_active)
        m_summary->setFocus(Qt::OtherFocusReason);
}

// The zero timer waits for the event loop, after the constructor or the caller has finished. With
// `this` as its context, the call is dropped if the page is destroyed first.
void SupportPage::scheduleSummaryFocusIfActive()
{
    QTimer::singleShot(0, this, [this] { focusSummaryIfActive(true); });
}

// Makes at most two attempts: the second passes false and schedules nothing more. Each one tests
// m_active again, since the page may have been left in between.
void SupportPage::focusSummaryIfActive(bool retry)
{
    if (!m_active)
        return;
    m_summary->setFocus(Qt::OtherFocusReason);
    // Something may take the focus during the next turn (a route finishing, a rail click).
    if (retry)
        QTimer::singleShot(0, this, [this] {
            if (!m_summary->hasFocus())
                focusSummaryIfActive(false);
        });
}

// Null means no steering, and Qt's tab order applies: Shift+Tab on the send button thus goes back
// to Description. Forward from the switch is handled in eventFilter() before this is called.
QWidget* SupportPage::tabTarget(QObject* from, bool backward) const
{
    if (from == m_send)
        return backward ? nullptr : m_bugReport;
    if (from == m_bugReport)
        return backward ? static_cast<QWidget*>(m_send) : m_featureRequest;
    if (from == m_featureRequest)
        return backward ? m_bugReport : m_other;
    if (from == m_other)
        return backward ? m_featureRequest : static_cast<QWidget*>(m_includeLogs);
    if (from == m_includeLogs && backward)
        return m_other;
    return nullptr;
}

bool SupportPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Repeats from a held key are not steered; they go on to the control.
    if (key->isAutoRepeat())
        return false;
    // Shift+Tab usually arrives as Key_Backtab, but Tab with the Shift modifier is accepted as
    // well.
    const bool backward = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    // The key is consumed only if the callback exists and reports success; otherwise Qt moves the
    // focus as usual.
    if (watched == m_includeLogs && !backward)
        return m_onExitFocus && m_onExitFocus();
    if (QWidget* target = tabTarget(watched, backward)) {
        target->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}

} // namespace veloran
