/*
 * Builds the two cards shown in a web view's place: one for a failed page, one where web views are
 * unsupported. Both go through centredCard, which puts a painted frame in the middle of the panel
 * and hands back the frame's column. The panels fill that column with labels and buttons and
 * connect nothing themselves: whoever owns a panel reaches the buttons through its accessors and
 * connects their clicks.
 */
#include "app/web_pages/widgets/embedded_web_view_panels.h"

#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/rounded_surface.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/wrap_layout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace veloran {

namespace {

constexpr int cardWidth = 420;
// With the padding below, a card at full width leaves its content 420 - 2 * 24 = 372.
constexpr int cardMargin = 24;
constexpr int cardPadding = 24;
constexpr qreal cardRadius = 16;

// The frame, centred in `outer` with the card's margin; answers the frame's column.
QVBoxLayout* centredCard(QWidget* outer, const QString& name)
{
    auto* grid = new QGridLayout(outer);
    grid->setContentsMargins(cardMargin, cardMargin, cardMargin, cardMargin);
    auto* frame = new WebViewCardFrame(outer);
    frame->setObjectName(name);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(12);
    // The alignment keeps the frame at its own size in the cell; without it the grid would stretch
    // the frame with the panel, up to its maximum width.
    grid->addWidget(frame, 0, 0, Qt::AlignCenter);
    return column;
}

QLabel* centredText(const QString& name, TypeScale scale, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so a title or description that happens to contain markup is shown literally
    // rather than rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(typeScaleFont(scale, label->font()));
    return label;
}

QPushButton* button(const QString& name, const QString& text, const char* style, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setProperty("buttonStyle", QString::fromLatin1(style));
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

} // namespace

WebViewCardFrame::WebViewCardFrame(QWidget* parent)
    : QWidget(parent)
{
    setMaximumWidth(cardWidth);
    // The corners outside the rounded shape are left unpainted, so what lies behind the card must
    // show through there.
    setAttribute(Qt::WA_TranslucentBackground);
}

void WebViewCardFrame::paintEvent(QPaintEvent*)
{
    // Colours are read at each paint and not stored, so a repaint is enough to pick up another
    // theme.
    const AppColorScheme& scheme = appThemeOf(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outline, 1));
    painter.setBrush(scheme.surface);
    // Half a pixel in on each side puts the one-pixel pen wholly inside the widget: at width 420
    // the outline runs from 0.5 to 419.5 and covers 0 to 420. Without it the outer half of the
    // line would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
}

WebViewErrorCard::WebViewErrorCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webViewErrorCard"));
    QVBoxLayout* column = centredCard(this, QStringLiteral("webViewErrorFrame"));
    // The column was made on the frame, so its parent widget is the frame; the labels and buttons
    // belong to it, not to the outer panel.
    QWidget* frame = column->parentWidget();
    m_title = centredText(QStringLiteral("title"), TypeScale::titleMedium, frame);
    m_description = centredText(QStringLiteral("description"), TypeScale::bodyMedium, frame);
    m_retry = button(QStringLiteral("retry"), QStringLiteral("Retry"), "filled", frame);
    m_openInBrowser = button(
        QStringLiteral("openInBrowser"), QStringLiteral("Open in Browser"), "outlined", frame);
    // Side by side, or one above the other where the card is too narrow for both.
    auto* buttons = new WrapLayout(12);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_openInBrowser);
    column->addWidget(m_title);
    column->addWidget(m_description);
    column->addLayout(buttons);
}

// Both labels are empty until this is first called.
void WebViewErrorCard::setTexts(const QString& title, const QString& description)
{
    m_title->setText(title);
    m_description->setText(description);
}

const QString WebViewUnsupportedPanel::message
    = QStringLiteral("Embedded web browser is currently not supported on macOS.");

WebViewUnsupportedPanel::WebViewUnsupportedPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("webViewUnsupported"));
    QVBoxLayout* column = centredCard(this, QStringLiteral("webViewUnsupportedFrame"));
    QWidget* frame = column->parentWidget();
    m_openInBrowser = button(
        QStringLiteral("openInBrowser"), QStringLiteral("Open in Browser"), "filled", frame);
    auto* text = centredText(QStringLiteral("message"), TypeScale::bodySmall, frame);
    text->setText(message);
    new ThemeFollower(text, [text](const AppTheme& theme) {
        // Changes one role in a copy of the label's palette, so its other colours stay.
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
        text->setPalette(palette);
    });
    column->addWidget(m_openInBrowser, 0, Qt::AlignHCenter);
    column->addWidget(text);
}

} // namespace veloran
