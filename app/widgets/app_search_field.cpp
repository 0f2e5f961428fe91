/*
 * A search box that shows the state of a search but runs none: typing, keys and buttons leave it
 * as signals, and the results come back through setOptions(). refresh() is the one place that
 * turns m_options and the current text into what the widgets show; option, text and theme changes
 * all end there. When a floating copy of the field exists, refreshCopyLook() mirrors the finished
 * state onto it. An event filter watches the line edit and, while that has the focus, the whole
 * application, to notice presses outside the pill.
 */
#include "app/widgets/app_search_field.h"

#include "app/theme/application_constants.h"
#include "app/theme/typography.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/icon_glyph_painter.h"
#include "app/widgets/theme_follower.h"
#include "app/widgets/typing_panel_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>

namespace veloran {

namespace {

// Shared by the search icon and the enabled buttons, so that they match.
QColor iconColor(const QWidget* widget)
{
    return withOpacity(appThemeOf(widget).colorScheme.onSurface, 0.6);
}

// A 36 × 36 round icon button with a 20-pixel glyph.
class PillIconButton : public QAbstractButton
{
public:
    PillIconButton(IconGlyph glyph, const QString& tooltip, QWidget* parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setFixedSize(36, 36);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        // A click leaves the focus in the text, so the user can step through matches and go on
        // typing.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint on enter and leave, which the underMouse() test in paintEvent() relies
        // on.
        setAttribute(Qt::WA_Hover);
    }

    IconGlyph glyph() const { return m_glyph; }
    // Changes the tooltip and the accessible name together, so a screen reader reads what the
    // tooltip shows.
    void setGlyph(IconGlyph glyph, const QString& tooltip)
    {
        m_glyph = glyph;
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = appThemeOf(this);
        // A disabled button shows no highlight; a pressed one gets the stronger tint even while
        // hovered.
        if (isEnabled() && (underMouse() || isDown())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.colorScheme.onSurface, isDown() ? 0.12 : 0.08));
            painter.drawEllipse(QRectF(rect()));
        }
        const QColor color = isEnabled() ? iconColor(this) : theme.disabledColor();
        // The glyph is centred: 8 + 20 + 8 makes the 36 of the button.
        paintIconGlyph(
            painter, QRectF(8, 8, 20, 20), m_glyph, IconFill::outlined, color, layoutDirection());
    }

private:
    IconGlyph m_glyph;
};

class GlyphView : public QWidget
{
public:
    GlyphView(IconGlyph glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        setFixedSize(24, 24);
    }
    void setGlyph(IconGlyph glyph)
    {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintIconGlyph(painter, QRectF(rect()), m_glyph, IconFill::outlined, iconColor(this),
            layoutDirection());
    }

private:
    IconGlyph m_glyph;
};

// The stadium: surface colour, a one-pixel border in the primary colour while the text has
// the focus and in the outline colour at half opacity otherwise.
class Pill : public QWidget
{
public:
    // `edit` may be null, in which case the border is drawn as unfocused.
    Pill(QLineEdit* edit, QWidget* parent)
        : QWidget(parent)
        , m_edit(edit)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme& scheme = appThemeOf(this).colorScheme;
        // Half a pixel in from each edge, the one-pixel pen falls on whole pixels and is not
        // clipped. A pill 44 high gives a box 43 high and a radius of 21.5, so the ends are half
        // circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, scheme.surface);
        const bool focused = m_edit && m_edit->hasFocus();
        painter.setPen(QPen(focused ? scheme.primary : withOpacity(scheme.outline, 0.5), 1));
        painter.drawPath(path);
    }

private:
    QPointer<QLineEdit> m_edit;
};

} // namespace

AppSearchField::AppSearchField(AppSearchFieldOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    // The edit is made before the pill, which needs it for its border, and becomes the pill's
    // child afterwards.
    m_lineEdit = new QLineEdit;
    auto* pill = new Pill(m_lineEdit, nullptr);
    m_pill = pill;
    m_pill->setObjectName(QStringLiteral("searchPill"));
    m_lineEdit->setParent(m_pill);
    m_lineEdit->setFrame(false);
    m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_lineEdit->setTextMargins(0, 10, 0, 10);
    // The transparent background lets the surface colour painted by the pill show through.
    m_lineEdit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Lets eventFilter() see the keys before the edit handles them.
    m_lineEdit->installEventFilter(this);

    auto* icon = new GlyphView(m_options.searchIcon, m_pill);
    m_counter = new QLabel(m_pill);
    m_counter->setTextFormat(Qt::PlainText);
    m_previous = new PillIconButton(m_options.previousIcon, m_options.previousTooltip, m_pill);
    m_next = new PillIconButton(m_options.nextIcon, m_options.nextTooltip, m_pill);
    m_stop = new PillIconButton(m_options.stopIcon, m_options.stopTooltip, m_pill);
    m_clear = new PillIconButton(m_options.clearIcon, m_options.clearTooltip, m_pill);
    m_previous->setObjectName(QStringLiteral("previousMatch"));
    m_next->setObjectName(QStringLiteral("nextMatch"));
    m_stop->setObjectName(QStringLiteral("stopSearch"));
    m_clear->setObjectName(QStringLiteral("clearSearch"));

    auto* row = new QHBoxLayout(m_pill);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(m_lineEdit, 1);
    // The counter's 8 on either side are its own margins: a hidden counter leaves no gap.
    m_counter->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_counter);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_stop);
    row->addWidget(m_clear);

    // Sits between this widget and the pill; setOptions() finds it again as the pill's parent.
    auto* typing = new TypingPanelField(m_pill, this);
    typing->setCopyLook(
        [this](QWidget* copy, QWidget* parent) { return buildCopyLook(copy, parent); });
    typing->setMaximumWidth(m_options.maxWidth);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // At most maxWidth wide, centred: the stretches share what is left over.
    outer->addStretch(1);
    // The large factor lets the field reach its maximum width before the stretches get a
    // noticeable share. With maxWidth 400 in a row of 1000, the 600 left over become 300 on either
    // side; in a row of 300 the field takes practically all of it.
    outer->addWidget(typing, 100000);
    outer->addStretch(1);
    // Giving the focus to this widget puts the cursor in the text.
    setFocusProxy(m_lineEdit);

    // textEdited comes from the user's typing, textChanged from setText() and clear() as well.
    // Text set by code therefore refreshes the look without being reported as typing.
    connect(m_lineEdit, &QLineEdit::textEdited, this, &AppSearchField::textEdited);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &AppSearchField::refresh);
    connect(m_previous, &QAbstractButton::clicked, this, &AppSearchField::previousRequested);
    connect(m_next, &QAbstractButton::clicked, this, &AppSearchField::nextRequested);
    connect(m_stop, &QAbstractButton::clicked, this, &AppSearchField::stopRequested);
    connect(m_clear, &QAbstractButton::clicked, this, &AppSearchField::clear);
    // The text, hint and counter colours are the theme's: follow it when it changes.
    followTheme(this, [this](const AppTheme&) { refresh(); });
}

AppSearchField::~AppSearchField()
{
    // FocusOut normally takes the application filter off; this covers a field destroyed while it
    // still has the focus.
    if (m_watchingPresses)
        qApp->removeEventFilter(this);
}

void AppSearchField::setOptions(AppSearchFieldOptions options)
{
    m_options = std::move(options);
    // The casts hold because the constructor makes all four buttons as PillIconButton. The glyphs
    // have to be set before refresh(), which ends by copying them to the floating copy.
    static_cast<PillIconButton*>(m_previous)
        ->setGlyph(m_options.previousIcon, m_options.previousTooltip);
    static_cast<PillIconButton*>(m_next)->setGlyph(m_options.nextIcon, m_options.nextTooltip);
    static_cast<PillIconButton*>(m_stop)->setGlyph(m_options.stopIcon, m_options.stopTooltip);
    static_cast<PillIconButton*>(m_clear)->setGlyph(m_options.clearIcon, m_options.clearTooltip);
    if (auto* typing = qobject_cast<TypingPanelField*>(m_pill->parentWidget()))
        typing->setMaximumWidth(m_options.maxWidth);
    refresh();
}

QString AppSearchField::text() const
{
    return m_lineEdit->text();
}

void AppSearchField::setText(const QString& text)
{
    m_lineEdit->setText(text);
}

QString AppSearchField::counterText() const
{
    // isVisibleTo() ignores whether the field itself is on screen, so the answer is right before
    // the first show too. A hidden counter keeps its old text, which must not be returned.
    return m_counter->isVisibleTo(this) ? m_counter->text() : QString();
}

void AppSearchField::unfocus()
{
    // The focus goes to the nearest ancestor that takes it (a dialog's or popover's route),
    // so the next Escape reaches the screen around the field.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The search starts above this widget, whose focus proxy would send the focus straight
        // back to the text.
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // No ancestor takes the focus, so the text simply gives it up.
    m_lineEdit->clearFocus();
}

void AppSearchField::clear()
{
    // The text is emptied and the look refreshed before cleared() goes out, so a receiver already
    // reads an empty text().
    m_lineEdit->clear();
    emit cleared();
}

// Safe to repeat at any time: it sets every value from the options, text and theme, and does not
// change the text, so it cannot trigger itself through textChanged.
void AppSearchField::refresh()
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& scheme = theme.colorScheme;

    m_lineEdit->setPlaceholderText(m_options.hintText);
    m_lineEdit->setReadOnly(m_options.readOnly);
    m_lineEdit->setEnabled(m_options.enabled);
    m_lineEdit->setFont(typeScaleFont(TypeScale::bodyLarge, font()));
    QPalette editPalette = m_lineEdit->palette();
    const QColor hint
        = ApplicationConstants::searchHintStyle(scheme).color.value_or(scheme.onSurface);
    // All three groups get the same colours, so the text does not change colour when the window
    // loses activation or the field is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        editPalette.setColor(group, QPalette::PlaceholderText, hint);
        editPalette.setColor(group, QPalette::Text, scheme.onSurface);
    }
    m_lineEdit->setPalette(editPalette);

    // The counter needs a text and at least one result, so a search without matches shows no
    // counter rather than a zero.
    const QString text = m_lineEdit->text();
    const bool showCounter
        = m_options.resultCount && *m_options.resultCount >= 1 && !text.isEmpty();
    m_counter->setVisible(showCounter);
    if (showCounter) {
        // currentIndex counts from 0 and the display from 1: index 0 of 12 results reads "1 / 12".
        // Without a current index only the total, "12", is shown.
        m_counter->setText(m_options.currentIndex ? QStringLiteral("%1 / %2")
                                                        .arg(*m_options.currentIndex + 1)
                                                        .arg(*m_options.resultCount)
                                                  : QString::number(*m_options.resultCount));
        m_counter->setFont(typeScaleFont(TypeScale::bodySmall, font()));
        QPalette counterPalette = m_counter->palette();
        counterPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
        m_counter->setPalette(counterPalette);
    }

    m_previous->setVisible(m_options.previousButton);
    m_next->setVisible(m_options.nextButton);
    m_stop->setVisible(m_options.stopButton);
    const std::optional<int>& index = m_options.currentIndex;
    const std::optional<int>& count = m_options.resultCount;
    // An explicit previousEnabled decides. Otherwise the button is off just at index 0 and stays
    // on while the index is unknown. A button that is not shown is disabled as well.
    m_previous->setEnabled(m_options.previousButton
        && (m_options.previousEnabled ? *m_options.previousEnabled : (!index || *index > 0)));
    // The same rule at the other end: with 5 results, index 3 leaves Next on (4 < 5) and index 4
    // turns it off (5 < 5 fails). An unknown index or count leaves it on.
    m_next->setEnabled(m_options.nextButton
        && (m_options.nextEnabled ? *m_options.nextEnabled
                                  : (!index || !count || *index + 1 < *count)));
    // This button is not hidden for an empty text but disabled, so the row keeps its width.
    m_clear->setEnabled(!text.isEmpty());
    m_pill->update();
    // Has to come last, because it copies the state set above.
    refreshCopyLook();
}

// Returns the new pill with `copy` moved into it. The margins and spacing repeat those of the
// constructor's row and have to be changed together with them.
QWidget* AppSearchField::buildCopyLook(QWidget* copy, QWidget* parent)
{
    // The same pill, icon, counter and buttons around the floating copy; its buttons act as
    // the field's own.
    auto* edit = qobject_cast<QLineEdit*>(copy);
    auto* pill = new Pill(edit, parent);
    pill->setObjectName(QStringLiteral("searchPillCopy"));
    copy->setParent(pill);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(new GlyphView(m_options.searchIcon, pill));
    row->addSpacing(8);
    row->addWidget(copy, 1);
    auto* counter = new QLabel(pill);
    // refreshCopyLook() finds the counter by this name.
    counter->setObjectName(QStringLiteral("matchCounter"));
    counter->setTextFormat(Qt::PlainText);
    counter->setContentsMargins(8, 0, 8, 0);
    row->addWidget(counter);
    for (QAbstractButton* button : {m_previous, m_next, m_stop, m_clear}) {
        auto* original = static_cast<PillIconButton*>(button);
        auto* twin = new PillIconButton(original->glyph(), original->toolTip(), pill);
        // The twin carries its original's name, by which refreshCopyLook() pairs the two; the four
        // names therefore have to differ from one another.
        twin->setObjectName(original->objectName());
        // Clicking the original sends the field's own signal, and does nothing while the original
        // is disabled.
        connect(twin, &QAbstractButton::clicked, original, &QAbstractButton::click);
        row->addWidget(twin);
    }
    // Set before the refresh, which returns at once when there is no copy.
    m_copyPill = pill;
    refreshCopyLook();
    return pill;
}

void AppSearchField::refreshCopyLook()
{
    if (!m_copyPill)
        return;
    if (auto* counter = m_copyPill->findChild<QLabel*>(QStringLiteral("matchCounter"))) {
        // Asked relative to the pill, this tells whether the counter itself is hidden, even when
        // the field around it is not on screen. The buttons below are read the same way.
        counter->setVisible(m_counter->isVisibleTo(m_pill));
        counter->setText(m_counter->text());
        counter->setFont(m_counter->font());
        counter->setPalette(m_counter->palette());
    }
    for (QAbstractButton* button : {m_previous, m_next, m_stop, m_clear}) {
        auto* original = static_cast<PillIconButton*>(button);
        auto* twin = m_copyPill->findChild<PillIconButton*>(original->objectName());
        if (!twin)
            continue;
        twin->setGlyph(original->glyph(), original->toolTip());
        twin->setVisible(original->isVisibleTo(m_pill));
        twin->setEnabled(original->isEnabled());
    }
    m_copyPill->update();
}

void AppSearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes the focus on one show at most, so a field that is hidden and shown again does not pull
    // it away from elsewhere. A show with autofocus off does not use up the chance.
    if (m_options.autofocus && !m_autofocused) {
        m_autofocused = true;
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    }
}

// Handles two kinds of target: events of the line edit, and, through the application filter, mouse
// presses on other widgets. Returning true keeps the event from its target.
bool AppSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lineEdit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The event goes out marked as ignored, so a receiver claims the key by accepting it.
            // If none does, the earlier flag is put back and the edit handles the key as usual.
            const bool accepted = key->isAccepted();
            key->ignore();
            // Detects that a receiver deleted this field during the signal; the check has to come
            // before any further use of members.
            const QPointer<AppSearchField> self(this);
            emit keyPressed(key);
            // A receiver may have closed the screen that held the field.
            if (!self || key->isAccepted())
                return true;
            key->setAccepted(accepted);
            // An Escape that nobody claimed leaves the field and stops here, so the same press
            // does not also close the screen around it.
            if (key->key() == Qt::Key_Escape && m_lineEdit->hasFocus()) {
                unfocus();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // The flag pairs each installation with one removal and tells the destructor whether
            // the filter is still in place.
            if (!m_watchingPresses) {
                qApp->installEventFilter(this);
                m_watchingPresses = true;
            }
            // The pill's border depends on the edit's focus, but the pill gets no event of its own
            // when that changes.
            m_pill->update();
            break;
        case QEvent::FocusOut:
            if (m_watchingPresses) {
                qApp->removeEventFilter(this);
                m_watchingPresses = false;
            }
            m_pill->update();
            break;
        case QEvent::MouseButtonPress:
            emit tapped();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // While focused: a mouse press outside the pill takes the focus away (touch screens keep
    // it, so scrolling a list does not close the keyboard).
    if (event->type() == QEvent::MouseButtonPress && m_watchingPresses && watched->isWidgetType()) {
        auto* press = static_cast<QMouseEvent*>(event);
        // A press without a known device counts as a mouse press.
        const bool touch
            = press->device() && press->device()->type() == QInputDevice::DeviceType::TouchScreen;
        // The press may belong to any widget, so its position is taken from the screen and not
        // from that widget. Presses on the icon or the buttons lie inside the pill and keep the
        // focus.
        const QPoint inPill = m_pill->mapFromGlobal(press->globalPosition().toPoint());
        if (!touch && !m_pill->rect().contains(inPill))
            unfocus();
    }
    // The press is not consumed: the widget under the mouse still gets it, so one click both
    // leaves the field and acts there.
    return QWidget::eventFilter(watched, event);
}

} // namespace veloran
