#pragma once

#include "app/app_export.h"
#include "app/common/coalesced_call.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QLineEdit;
class QTimer;
class QVariantAnimation;

namespace veloran {

class TypingPanel;
class TypingPanelInset;

// Where the floating copy of a text field goes when an on-screen keyboard covers the field:
// a panel 8 above the keyboard, with Previous Field and Next Field buttons when they fit.
struct TypingPanelGeometry
{
    bool arrowsUsed = false;
    qreal left = 0;
    qreal width = 0;
    // Distance of the panel's bottom edge from the bottom of the view.
    qreal bottom = 0;
    // Width of the floating copy of the field.
    qreal fieldCopyWidth = 0;

    bool operator==(const TypingPanelGeometry&) const = default;
};

VELORAN_APP_EXPORT TypingPanelGeometry typingPanelGeometry(
    qreal fieldWidth, qreal viewWidth, qreal keyboardInset, bool showArrows);

// Wraps every text field of the application: the field is shown in place, and while an
// on-screen keyboard (TypingPanelInset) covers the focused field, a working copy of it floats
// just above the keyboard with Previous Field and Next Field buttons that move between the
// editable text fields of the same route, in Tab order. Without a keyboard nothing floats.
class VELORAN_APP_EXPORT TypingPanelField : public QWidget
{
    Q_OBJECT

public:
    // Takes the field (reparented) and shows it in place. Its line edit or multi-line text
    // field (the field itself or the first one inside it) is the one the copy works on.
    explicit TypingPanelField(QWidget* field, QWidget* parent = nullptr);
    ~TypingPanelField() override;

    QWidget* field() const { return m_field; }

    // Builds, around the floating copy (a line edit or multi-line field made by the panel),
    // a control that looks like the field, so the copy stands for it with the same frame,
    // icons and buttons; returns it as a child of `parent`. Without one the copy floats alone.
    using CopyLook = std::function<QWidget*(QWidget* copy, QWidget* parent)>;
    void setCopyLook(CopyLook look) { m_copyLook = std::move(look); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleCheck();
    void check();
    void watchWindow();
    bool isShown() const;
    bool hasFocus() const;
    QList<QWidget*> textFieldsInTabOrder() const;
    void showPanel();
    void layoutPanel();
    void handleSlideFinished();

    QPointer<QWidget> m_field;
    QPointer<QWidget> m_edit;
    QPointer<TypingPanel> m_panel;
    QPointer<QWidget> m_window;
    QPointer<TypingPanelInset> m_inset;
    QVariantAnimation* m_slide = nullptr;
    QTimer* m_follow = nullptr;
    QRect m_fieldRect;
    QPointer<QWidget> m_previousField;
    QPointer<QWidget> m_nextField;
    bool m_showArrows = false;
    qreal m_lastKeyboardHeight = 0;
    CoalescedCall m_checkCall {this, [this] { check(); }};
    CopyLook m_copyLook;
};

} // namespace veloran
