/*
 * Shows a search line inside a rounded pill with a match counter and buttons for previous, next,
 * stop and clear. The caller's options hold both the state to show and the callbacks; refresh()
 * copies that state, the text and the theme colours into the child widgets, and runs after
 * setOptions(), a text change or a theme change. Typed text and clicks go out through the
 * callbacks. An event filter on the line edit handles keys, focus and taps, and while the edit has
 * the focus the same filter also sits on the application to notice presses elsewhere.
 */
#include "app/controls/app_search_field.h"

#include "app/constants/application_constants.h"
#include "app/controls/typing_panel_field.h"
#include "app/theme/app_theme.h"
#include "app/theme/theme_follower.h"
#include "app/theme/typography.h"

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

QColor iconColor(const QWidget* widget)
{
    return withOpacity(appThemeOf(widget).colorScheme.onSurface, 0.6);
}

// A 36 × 36 round icon button with a 20-pixel glyph.
class PillIconButton : public QAbstractButton
{
public:
    PillIconButton(IconGlyph glyph, const QString& tooltip, QWidget* parent)
        : QAbstractButton(parent), glyph_(glyph)
    {
        setFixedSize(36, 36);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        // Without a focus policy, a click on the button leaves the focus in the text, so stepping
        // through matches does not interrupt typing.
        setFocusPolicy(Qt::NoFocus);
        // Hover makes Qt repaint on enter and leave, which paintEvent() needs because it reads
        // underMouse().
        setAttribute(Qt::WA_Hover);
    }

    void setGlyph(IconGlyph glyph, const QString& tooltip)
    {
        glyph_ = glyph;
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
        if (isEnabled() && (underMouse() || isDown())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.colorScheme.onSurface, isDown() ? 0.12 : 0.08));
            painter.drawEllipse(QRectF(rect()));
        }
        const QColor color = isEnabled() ? iconColor(this) : theme.disabledColor();
        // The 20-pixel glyph starts at 8, which leaves 8 on the far side too: 8 + 20 + 8 = 36.
        paintIconGlyph(painter, QRectF(8, 8, 20, 20), glyph_, IconFill::outlined, color,
                       layoutDirection());
    }

private:
    IconGlyph glyph_;
};

class GlyphView : public QWidget
{
public:
    GlyphView(IconGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph)
    {
        setFixedSize(24, 24);
    }
    void setGlyph(IconGlyph glyph)
    {
        glyph_ = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintIconGlyph(painter, QRectF(rect()), glyph_, IconFill::outlined, iconColor(this),
                       layoutDirection());
    }

private:
    IconGlyph glyph_;
};

// The stadium: surface colour, a one-pixel border in the primary colour while the text has
// the focus and in the outline colour at half opacity otherwise.
class Pill : public QWidget
{
public:
    Pill(QLineEdit* edit, QWidget* parent) : QWidget(parent), edit_(edit) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorScheme& scheme = appThemeOf(this).colorScheme;
        // A one-pixel pen is centred on its path, so half a pixel of inset keeps the whole border
        // inside the widget. A pill of 200 × 44 gives a box of 199 × 43 and a radius of 21.5,
        // which makes the ends half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, scheme.surface);
        const bool focused = edit_ && edit_->hasFocus();
        painter.setPen(QPen(focused ? scheme.primary : withOpacity(scheme.outline, 0.5), 1));
        painter.drawPath(path);
    }

private:
    // Becomes null when the edit is destroyed, and the border is then painted as unfocused.
    QPointer<QLineEdit> edit_;
};

} // namespace

AppSearchField::AppSearchField(AppSearchFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options))
{
    lineEdit_ = new QLineEdit;
    // The pill wants the edit in its constructor and the edit wants the pill as its parent, so the
    // edit starts without a parent and passes to the pill with setParent() below.
    auto* pill = new Pill(lineEdit_, nullptr);
    pill_ = pill;
    pill_->setObjectName(QStringLiteral("searchPill"));
    lineEdit_->setParent(pill_);
    lineEdit_->setFrame(false);
    lineEdit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    lineEdit_->setTextMargins(0, 10, 0, 10);
    lineEdit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The filter sees the edit's events before the edit does, so eventFilter() can consume a key.
    lineEdit_->installEventFilter(this);

    auto* icon = new GlyphView(options_.searchIcon, pill_);
    counter_ = new QLabel(pill_);
    counter_->setTextFormat(Qt::PlainText);
    previous_ = new PillIconButton(options_.previousIcon, options_.previousTooltip, pill_);
    next_ = new PillIconButton(options_.nextIcon, options_.nextTooltip, pill_);
    stop_ = new PillIconButton(options_.stopIcon, options_.stopTooltip, pill_);
    clear_ = new PillIconButton(options_.clearIcon, options_.clearTooltip, pill_);
    previous_->setObjectName(QStringLiteral("previousMatch"));
    next_->setObjectName(QStringLiteral("nextMatch"));
    stop_->setObjectName(QStringLiteral("stopSearch"));
    clear_->setObjectName(QStringLiteral("clearSearch"));

    auto* row = new QHBoxLayout(pill_);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(lineEdit_, 1);
    // The counter's 8 on either side are its own margins: a hidden counter leaves no gap.
    counter_->setContentsMargins(8, 0, 8, 0);
    row->addWidget(counter_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(stop_);
    row->addWidget(clear_);

    auto* typing = new TypingPanelField(pill_, this);
    typing->setMaximumWidth(options_.maxWidth);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // At most maxWidth wide, centred: the stretches share what is left over.
    outer->addStretch(1);
    // The huge factor gives the field nearly the whole width until its maximum stops it. With a
    // maxWidth of 660 in a space of 1000, the remaining 340 is split into about 170 on each side.
    outer->addWidget(typing, 100000);
    outer->addStretch(1);
    setFocusProxy(lineEdit_);

    // textEdited fires for edits by the user only, so setText() from code does not call onChanged.
    // textChanged below fires for both, which keeps the counter and the clear button right in
    // either case.
    connect(lineEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (options_.onChanged)
            options_.onChanged(text);
    });
    connect(lineEdit_, &QLineEdit::textChanged, this, &AppSearchField::refresh);
    connect(previous_, &QAbstractButton::clicked, this, [this] {
        if (options_.onPrevious)
            options_.onPrevious();
    });
    connect(next_, &QAbstractButton::clicked, this, [this] {
        if (options_.onNext)
            options_.onNext();
    });
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        if (options_.onStop)
            options_.onStop();
    });
    connect(clear_, &QAbstractButton::clicked, this, &AppSearchField::clear);
    // The text, hint and counter colours are the theme's: follow it when it changes.
    followTheme(this, [this](const AppTheme&) { refresh(); });
}

AppSearchField::~AppSearchField()
{
    // A field destroyed while focused still has its filter on the application, so it is taken off
    // here before the members that the filter reads are gone.
    if (watchingPresses_)
        qApp->removeEventFilter(this);
}

void AppSearchField::setOptions(AppSearchFieldOptions options)
{
    options_ = std::move(options);
    // The constructor makes all four buttons as PillIconButton, which is what allows the static
    // casts. The class has no Q_OBJECT, so qobject_cast is not available for it.
    static_cast<PillIconButton*>(previous_)->setGlyph(options_.previousIcon, options_.previousTooltip);
    static_cast<PillIconButton*>(next_)->setGlyph(options_.nextIcon, options_.nextTooltip);
    static_cast<PillIconButton*>(stop_)->setGlyph(options_.stopIcon, options_.stopTooltip);
    static_cast<PillIconButton*>(clear_)->setGlyph(options_.clearIcon, options_.clearTooltip);
    if (auto* typing = qobject_cast<TypingPanelField*>(pill_->parentWidget()))
        typing->setMaximumWidth(options_.maxWidth);
    refresh();
}

QString AppSearchField::text() const
{
    return lineEdit_->text();
}

void AppSearchField::setText(const QString& text)
{
    lineEdit_->setText(text);
}

QString AppSearchField::counterText() const
{
    // isVisibleTo() ignores whether the field itself is on screen, so the answer is also right
    // before the first show.
    return counter_->isVisibleTo(this) ? counter_->text() : QString();
}

void AppSearchField::unfocus()
{
    // The focus goes to the nearest ancestor that takes it (a dialog's or popover's route),
    // so the next Escape reaches the screen around the field.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Reached when each ancestor is disabled or has no focus policy: the edit then drops the focus
    // without passing it on.
    lineEdit_->clearFocus();
}

// Clearing from code does not emit textEdited, so onChanged stays silent and onClear is the
// caller's only notice. The edit is emptied first, so onClear already finds an empty text().
void AppSearchField::clear()
{
    lineEdit_->clear();
    if (options_.onClear)
        options_.onClear();
}

// Sets every child from options_, the current text and the theme, without changing the text
// itself. That matters because textChanged is connected here: a change of text in this method
// would call it again.
void AppSearchField::refresh()
{
    const AppTheme& theme = appThemeOf(this);
    const AppColorScheme& scheme = theme.colorScheme;

    lineEdit_->setPlaceholderText(options_.hintText);
    lineEdit_->setReadOnly(options_.readOnly);
    lineEdit_->setEnabled(options_.enabled);
    lineEdit_->setFont(typeScaleFont(TypeScale::bodyLarge, font()));
    QPalette editPalette = lineEdit_->palette();
    const QColor hint = ApplicationConstants::searchHintStyle(scheme).color.value_or(scheme.onSurface);
    // The disabled group gets the same colours as the others, so a disabled field does not fall
    // back to the palette's greyed text.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        editPalette.setColor(group, QPalette::PlaceholderText, hint);
        editPalette.setColor(group, QPalette::Text, scheme.onSurface);
    }
    lineEdit_->setPalette(editPalette);

    const QString text = lineEdit_->text();
    // The counter needs at least one result and some text. The index counts from zero and is shown
    // from one: index 2 of 12 gives "3 / 12", 12 results without an index give "12", and 0 results
    // hide the counter.
    const bool showCounter = options_.resultCount && *options_.resultCount >= 1 && !text.isEmpty();
    counter_->setVisible(showCounter);
    if (showCounter) {
        counter_->setText(options_.currentIndex
                              ? QStringLiteral("%1 / %2").arg(*options_.currentIndex + 1).arg(*options_.resultCount)
                              : QString::number(*options_.resultCount));
        counter_->setFont(typeScaleFont(TypeScale::bodySmall, font()));
        QPalette counterPalette = counter_->palette();
        counterPalette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
        counter_->setPalette(counterPalette);
    }

    previous_->setVisible(bool(options_.onPrevious));
    next_->setVisible(bool(options_.onNext));
    stop_->setVisible(bool(options_.onStop));
    const std::optional<int>& index = options_.currentIndex;
    const std::optional<int>& count = options_.resultCount;
    // A button without a callback is hidden above and disabled here. An explicit previousEnabled
    // decides first; otherwise index 0 disables the button, and an unknown index leaves it
    // enabled.
    previous_->setEnabled(options_.onPrevious
                          && (options_.previousEnabled ? *options_.previousEnabled
                                                       : (!index || *index > 0)));
    // The same rule at the other end: with 12 results, index 10 gives 11 < 12 and stays enabled,
    // while index 11 gives 12 < 12 and disables the button. If the index or the count is unknown,
    // the button stays enabled.
    next_->setEnabled(options_.onNext
                      && (options_.nextEnabled ? *options_.nextEnabled
                                               : (!index || !count || *index + 1 < *count)));
    // The clear button is disabled instead of hidden, so the row does not shift when the first
    // letter is typed.
    clear_->setEnabled(!text.isEmpty());
    pill_->update();
}

void AppSearchField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Autofocus works once per field; hiding and showing it again does not pull the focus back.
    if (options_.autofocus && !autofocused_) {
        autofocused_ = true;
        lineEdit_->setFocus(Qt::OtherFocusReason);
    }
}

bool AppSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The caller sees the key first and consumes it by returning true, so it can take over
            // even Escape.
            if (options_.onKeyEvent && options_.onKeyEvent(key))
                return true;
            if (key->key() == Qt::Key_Escape && lineEdit_->hasFocus()) {
                unfocus();
                // Escape is consumed here, so this press only leaves the field; the next one goes
                // to whatever has the focus by then.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // watchingPresses_ pairs each installation with one removal and tells the code below
            // whether the edit has the focus. The filter sits on the application only for that
            // time, since it sees the events of every widget.
            if (!watchingPresses_) {
                qApp->installEventFilter(this);
                watchingPresses_ = true;
            }
            pill_->update();
            break;
        case QEvent::FocusOut:
            if (watchingPresses_) {
                qApp->removeEventFilter(this);
                watchingPresses_ = false;
            }
            pill_->update();
            break;
        case QEvent::MouseButtonPress:
            if (options_.onTap)
                options_.onTap();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // While focused: a mouse press outside the pill takes the focus away (touch screens keep
    // it, so scrolling a list does not close the keyboard).
    if (event->type() == QEvent::MouseButtonPress && watchingPresses_ && watched->isWidgetType()) {
        auto* press = static_cast<QMouseEvent*>(event);
        const bool touch = press->device()
            && press->device()->type() == QInputDevice::DeviceType::TouchScreen;
        // The press may belong to any widget, with a position local to that widget, so the global
        // position is mapped into the pill. The press is not consumed: the clicked widget still
        // receives it.
        const QPoint inPill = pill_->mapFromGlobal(press->globalPosition().toPoint());
        if (!touch && !pill_->rect().contains(inPill))
            unfocus();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace veloran
