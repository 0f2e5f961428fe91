/*
 * Builds and shows the two dialogs that can end a support request: a confirmation, and a panel
 * with everything needed to send the request by hand. Each public function looks up the Navigator
 * for its context widget, then a coroutine pushes a DialogRoute whose builder makes the content,
 * and waits until the route closes. The buttons answer through closeWith, which pops the route
 * together with a result. askSuccess turns that result into a bool, while showFallback ignores it.
 * Without a Navigator both functions complete at once and show nothing.
 */
#include "app/support/widgets/support_dialogs.h"

#include "app/theme/icon_glyph.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/auto_dismiss_tooltip.h"
#include "app/widgets/dialog_route.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/navigator.h"
#include "app/widgets/rounded_surface.h"
#include "app/widgets/transparent_scroll_content.h"
#include "engine/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr char32_t copyGlyph = 0xE14D;
constexpr char32_t fileGlyph = 0xE873;
constexpr int fallbackWidth = 480;

// The rounded surface every dialog of the page sits on.
class DialogSurface : public QWidget
{
public:
    explicit DialogSurface(QWidget* parent, int fixedWidth = 0)
        : QWidget(parent)
        , m_fixedWidth(fixedWidth)
    { }

    // With a fixed width the height follows from the layout, because wrapped text needs more
    // height the narrower it gets. At 480 and side margins of 24 the content is 432 wide. The
    // layout must be installed before the size is asked for; a width of 0 leaves the size to the
    // content.
    QSize sizeHint() const override
    {
        if (!m_fixedWidth)
            return QWidget::sizeHint();
        return {m_fixedWidth, layout()->totalHeightForWidth(m_fixedWidth)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The theme is read at each paint, so the surface takes up a changed colour scheme with
        // its next repaint. The text colours, in contrast, are set once when the content is built.
        paintRoundedSurface(this, 28, appThemeOf(this).colorScheme.surfaceContainerHigh);
    }

private:
    int m_fixedWidth;
};

// Plain text format keeps angle brackets in the text from being interpreted as markup. The colour
// goes into the label's own palette, starting from the palette it already has, so its other
// colours stay.
QLabel* textLabel(const QString& text, TypeScale scale, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(typeScaleFont(scale, parent->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A single ampersand would be taken as a shortcut marker and vanish from the label. Doubling it
// keeps file names intact: "a&b.zip" is set as "a&&b.zip" and displayed as "a&b.zip".
QPushButton* dialogButton(
    const QString& text, const char* style, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(QString(text).replace('&', QStringLiteral("&&")), parent);
    button->setObjectName(name);
    button->setProperty("buttonStyle", style);
    return button;
}

// Does nothing when the route has no navigator, so a click that arrives then is harmless. The
// result given here is what the coroutine waiting in pushDialog receives.
void closeWith(DialogRoute* route, const QVariant& result)
{
    if (Navigator* navigator = route->navigator())
        navigator->popRoute(route, result);
}

// Selectable text on a rounded filled background, and a copy button beside it. Its colours
// are taken once it is shown inside the dialog, whose theme it then knows.
class CopyRow : public QWidget
{
public:
    CopyRow(
        const QString& label, const QString& text, std::function<void()> action, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("copyRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_value = new QLabel(text, this);
        m_value->setObjectName(QStringLiteral("copyText"));
        m_value->setTextFormat(Qt::PlainText);
        m_value->setWordWrap(true);
        m_value->setFont(typeScaleFont(TypeScale::bodyMedium, font()));
        // Selection by mouse and keyboard lets the user take part of the text, or copy it without
        // the button.
        m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_value->setContentsMargins(12, 8, 12, 8);
        row->addWidget(m_value, 1);
        m_copy = new QToolButton(this);
        m_copy->setObjectName(QStringLiteral("copyButton"));
        m_copy->setAutoRaise(true);
        m_copy->setIconSize(QSize(20, 20));
        // The button shows only an icon, so this text serves as its accessible name as well as its
        // tooltip: the label "message body" gives "Copy message body".
        const QString tip = QStringLiteral("Copy ") + label;
        m_copy->setAccessibleName(tip);
        new AutoDismissTooltip(m_copy, tip);
        // The action is moved into the connection and lives as long as that does. An empty action
        // leaves the button without effect instead of throwing std::bad_function_call.
        QObject::connect(m_copy, &QToolButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        row->addWidget(m_copy, 0, Qt::AlignTop);
    }

protected:
    // Runs each time the row is shown, so a row that was hidden picks up the current theme when it
    // returns.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        const AppColorScheme& colors = appThemeOf(this).colorScheme;
        // The selector matches the object name given in the constructor; renaming one without the
        // other loses the colours and the rounded background. HexArgb writes #AARRGGBB, which
        // keeps a translucent theme colour translucent.
        m_value->setStyleSheet(QStringLiteral(
            "QLabel#copyText { color: %1; background-color: %2; border-radius: 8px; }")
                                   .arg(colors.onSurface.name(QColor::HexArgb),
                                       colors.surfaceContainerHighest.name(QColor::HexArgb)));
        m_copy->setIcon(
            glyphIcon(IconGlyph {copyGlyph, false}, IconFill::outlined, colors.onSurfaceVariant));
    }

private:
    QLabel* m_value;
    QToolButton* m_copy;
};

// The two buttons differ only in their result: false for closing, true for closing and clearing.
// The clearing itself is left to whoever awaits the answer.
QWidget* successContent(DialogRoute* route, const QString& address, QWidget* parent)
{
    auto* panel = new DialogSurface(parent);
    panel->setObjectName(QStringLiteral("supportPrepareSuccessDialog"));
    const AppTheme& theme = appThemeOf(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    auto* message = textLabel(
        QStringLiteral("Support request was prepared for ") + address + QLatin1Char('.'),
        TypeScale::bodyMedium, theme.colorScheme.onSurfaceVariant, panel);
    message->setObjectName(QStringLiteral("message"));
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* close
        = dialogButton(QStringLiteral("Close"), "text", QStringLiteral("closeButton"), panel);
    auto* clear = dialogButton(
        QStringLiteral("Close and Clear"), "filled", QStringLiteral("closeAndClearButton"), panel);
    clear->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(clear);
    layout->addLayout(buttons);
    // The route is the context object of both connections, so they end with it and the captured
    // pointer is not used after its destruction.
    QObject::connect(close, &QPushButton::clicked, route, [route] { closeWith(route, false); });
    QObject::connect(clear, &QPushButton::clicked, route, [route] { closeWith(route, true); });
    return panel;
}

// The title and the Close button sit outside the scroll area and stay reachable however long the
// message body is; everything else scrolls between them.
QWidget* fallbackContent(
    DialogRoute* route, const SupportFallbackPanelOptions& options, QWidget* parent)
{
    const AppTheme& theme = appThemeOf(parent);
    auto* panel = new DialogSurface(parent, fallbackWidth);
    panel->setObjectName(QStringLiteral("supportFallbackPanel"));
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    auto* title = textLabel(QStringLiteral("Unable to open email composer"),
        TypeScale::headlineSmall, theme.colorScheme.onSurface, panel);
    title->setObjectName(QStringLiteral("title"));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("fallbackScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The content is resized to the width of the viewport and its labels wrap, so no sideways
    // scrolling is offered.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QColor text = theme.colorScheme.onSurfaceVariant;
    column->addWidget(textLabel(QStringLiteral("No email app could be opened automatically. Send "
                                               "the following information to:"),
        TypeScale::bodyMedium, text, content));
    // Copies are taken for the button actions, which run long after this function has returned and
    // must not refer to `options`.
    const auto copy = options.copy;
    const QString address = options.supportAddress;
    const QString body = options.body;
    auto* addressRow = new CopyRow(
        address, address,
        [copy, address] {
            if (copy)
                copy(address, QStringLiteral("support address"));
        },
        content);
    addressRow->setObjectName(QStringLiteral("addressRow"));
    column->addWidget(addressRow);
    column->addWidget(
        textLabel(QStringLiteral("Message body:"), TypeScale::bodyMedium, text, content));
    auto* bodyRow = new CopyRow(
        QStringLiteral("message body"), body,
        [copy, body] {
            if (copy)
                copy(body, QStringLiteral("message body"));
        },
        content);
    bodyRow->setObjectName(QStringLiteral("bodyRow"));
    column->addWidget(bodyRow);
    // The archive part appears only when an archive was made. The button shows just the file name,
    // and the row below gives the full path for finding it by hand.
    if (options.attachmentPath) {
        const QString path = *options.attachmentPath;
        auto* show = dialogButton(QStringLiteral("Show ") + supportAttachmentFileName(path),
            "filled", QStringLiteral("showAttachmentButton"), content);
        show->setIcon(glyphIcon(
            IconGlyph {fileGlyph, false}, IconFill::outlined, theme.colorScheme.onPrimary));
        const auto reveal = options.reveal;
        QObject::connect(show, &QPushButton::clicked, show, [reveal, path] {
            if (reveal)
                reveal(path);
        });
        column->addWidget(show, 0, Qt::AlignLeft);
        // Where the archive is, for a desktop that cannot show it, and how long it stays.
        column->addWidget(textLabel(QStringLiteral("The log archive, deleted when Veloran quits:"),
            TypeScale::bodyMedium, text, content));
        auto* archiveRow = new CopyRow(
            QStringLiteral("log archive path"), path,
            [copy, path] {
                if (copy)
                    copy(path, QStringLiteral("log archive path"));
            },
            content);
        archiveRow->setObjectName(QStringLiteral("archiveRow"));
        column->addWidget(archiveRow);
    }
    setTransparentScrollContent(scroll, content);
    // As tall as its content while the window has room; it scrolls beyond.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), 480));
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close
        = dialogButton(QStringLiteral("Close"), "text", QStringLiteral("closeButton"), panel);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    // An invalid QVariant stands for no answer; showFallback only waits for the closing and does
    // not look at it.
    QObject::connect(
        close, &QPushButton::clicked, route, [route] { closeWith(route, QVariant()); });
    return panel;
}

// The parameters are taken by value because a coroutine keeps its own copies in its frame, while
// references could dangle once it suspends. The route is handed over to the navigator, which is
// dereferenced without a check, so it must not be null.
QCoro::Task<QVariant> pushDialog(QPointer<Navigator> navigator, DialogRoute::ContentBuilder builder)
{
    auto route = std::make_unique<DialogRoute>(std::move(builder));
    co_return co_await navigator->pushAndWait(std::move(route));
}

QCoro::Task<bool> askSuccess(QPointer<Navigator> navigator, QString address)
{
    // The address is captured by value, so the builder does not depend on this coroutine's frame.
    auto pushed = pushDialog(navigator, [address](DialogRoute* route, QWidget* parent) {
        return successContent(route, address, parent);
    });
    const QVariant answer = co_await std::move(pushed);
    // Only an explicit true counts. A dialog that went away without a result gives an invalid
    // QVariant and so false, the answer that clears nothing.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<> showFallback(QPointer<Navigator> navigator, SupportFallbackPanelOptions options)
{
    // The builder holds its own copy of the options, from which fallbackContent takes the texts
    // and callbacks.
    auto pushed = pushDialog(navigator, [options](DialogRoute* route, QWidget* parent) {
        return fallbackContent(route, options, parent);
    });
    co_await std::move(pushed);
}

} // namespace

// Accepts both separators whatever the platform: "/tmp/x/support-logs.zip" gives
// "support-logs.zip" and "C:\logs\a.zip" gives "a.zip". An empty path or one ending in a separator
// gives an empty text; last() is still valid, since split returns at least one part here.
QString supportAttachmentFileName(const QString& path)
{
    return path.split(QLatin1Char('/')).last().split(QLatin1Char('\\')).last();
}

// Not a coroutine itself: the context is used only during the call, to find the navigator, so that
// widget need not outlive the wait. Without a navigator the answer is false, the same as a plain
// Close.
QCoro::Task<bool> showSupportPrepareSuccessDialog(QWidget* context, QString supportAddress)
{
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator)
        return readyTask(false);
    return askSuccess(navigator, std::move(supportAddress));
}

// Uses its context only during the call, like the success dialog. The task completes when the
// panel closes, or at once when there is no navigator, and the caller cannot tell these apart.
QCoro::Task<> showSupportFallbackPanel(QWidget* context, SupportFallbackPanelOptions options)
{
    QPointer<Navigator> navigator = Navigator::maybeOf(context);
    if (!navigator)
        return readyTask();
    return showFallback(navigator, std::move(options));
}

} // namespace veloran
