#pragma once

#include "app/app_export.h"
#include "app/theme/icon_glyph.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace veloran {

struct AppSearchFieldOptions
{
    QString hintText;
    // Which of the match buttons the field shows; Clear is always there.
    bool previousButton = false;
    bool nextButton = false;
    bool stopButton = false;
    std::optional<int> currentIndex;
    std::optional<int> resultCount;
    // None: derived from the current index and the count.
    std::optional<bool> nextEnabled;
    std::optional<bool> previousEnabled;
    bool autofocus = false;
    bool readOnly = false;
    bool enabled = true;
    int maxWidth = 660;

    IconGlyph searchIcon {0xEF7A};
    IconGlyph previousIcon {0xE5D8};
    IconGlyph nextIcon {0xE5DB};
    IconGlyph stopIcon {0xE047};
    IconGlyph clearIcon {0xE5CD};
    QString previousTooltip = QStringLiteral("Previous Match");
    QString nextTooltip = QStringLiteral("Next Match");
    QString stopTooltip = QStringLiteral("Stop Search");
    QString clearTooltip = QStringLiteral("Clear Search");
};

// The stadium-shaped search field of every search: a leading search icon, the text, a match
// counter and the Previous, Next, Stop and Clear buttons. Escape in the focused field, when
// no receiver of keyPressed() takes it, takes the focus away; a press outside the pill too.
class VELORAN_APP_EXPORT AppSearchField : public QWidget
{
    Q_OBJECT

public:
    explicit AppSearchField(AppSearchFieldOptions options, QWidget* parent = nullptr);
    ~AppSearchField() override;

    // New settings for the live field; the text stays.
    void setOptions(AppSearchFieldOptions options);
    const AppSearchFieldOptions& options() const { return m_options; }

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QString text() const;
    void setText(const QString& text);

    // What the counter shows ("" when hidden), and the buttons' enabling; for tests and
    // accessibility.
    QString counterText() const;
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    QAbstractButton* stopButton() const { return m_stop; }
    QAbstractButton* clearButton() const { return m_clear; }

signals:
    // The user changed the text (not setText()).
    void textEdited(const QString& text);
    // The Clear button emptied the text.
    void cleared();
    // A mouse press in the text.
    void tapped();
    void previousRequested();
    void nextRequested();
    void stopRequested();
    // Every key press in the field, first: it arrives ignored, and a receiver that handles the
    // key accepts it (so connect directly).
    void keyPressed(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void clear();
    void unfocus();
    QWidget* buildCopyLook(QWidget* copy, QWidget* parent);
    void refreshCopyLook();

    AppSearchFieldOptions m_options;
    QWidget* m_pill;
    QLineEdit* m_lineEdit;
    QLabel* m_counter;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    QAbstractButton* m_stop;
    QAbstractButton* m_clear;
    // The look of the floating copy while an on-screen keyboard covers the field.
    QPointer<QWidget> m_copyPill;
    bool m_watchingPresses = false;
    bool m_autofocused = false;
};

} // namespace veloran
