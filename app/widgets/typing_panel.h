#pragma once

#include "app/app_export.h"
#include "app/widgets/typing_panel_forwarding_copy.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace veloran {

// The floating working copy of a line edit. It shows the field's text, cursor and selection
// and hands every key to the field, so the field's own handlers (edits, Return, Escape) run
// as if the user typed there. Tab and Shift+Tab go back to the field and move on from it.
class VELORAN_APP_EXPORT TypingPanelCopy : public TypingPanelForwardingCopy<QLineEdit>
{
    Q_OBJECT

public:
    explicit TypingPanelCopy(QLineEdit* field, QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void syncFromField();
    void syncToField();

    bool m_syncing = false;
};

// The panel above the keyboard: Previous Field, the copy, Next Field, on a bordered surface.
// It is as tall as the field, so a multi-line field floats with all the lines it shows.
// A child of the window, outside the focus chain; pressing it never takes the focus.
class VELORAN_APP_EXPORT TypingPanel : public QWidget
{
    Q_OBJECT

public:
    // Room around the surface for its shadow.
    static constexpr int shadowMargin = 8;

    // `field` is a QLineEdit or a QPlainTextEdit; the copy is of the same kind.
    // `look` builds the field's look around the copy (none: the copy alone).
    TypingPanel(QWidget* field, QWidget* window,
        const std::function<QWidget*(QWidget* copy, QWidget* parent)>& look = {});

    QWidget* copy() const { return m_copy; }
    // The control placed in the panel: the look around the copy, or the copy.
    QWidget* shownField() const { return m_look ? m_look : m_copy; }
    // The surface's geometry in the window (shadow excluded) for the given layout, the copy
    // `copyWidth` wide and `fieldHeight` high, the arrows shown or not; `lift` 0..1 slides
    // it in from 1.2 of its height below and fades it in.
    void place(const QRectF& surface, qreal copyWidth, int fieldHeight, bool arrows, qreal lift);
    void setNeighbours(QWidget* previous, QWidget* next);
    // 0 (hidden below its place) to 1 (in place, opaque).
    qreal lift() const { return m_lift; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_copy;
    QWidget* m_look = nullptr;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QGraphicsOpacityEffect* m_fade;
    QPointer<QWidget> m_previousField;
    QPointer<QWidget> m_nextField;
    qreal m_lift = 0;
};

} // namespace veloran
