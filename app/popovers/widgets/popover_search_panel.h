#pragma once

#include "app/app_export.h"
#include "app/theme/highlighted_spans.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace veloran {

class AppSearchField;
class FocusRequest;
class HighlightedText;
class MeasuredRowList;
class SearchResultTile;

// The search screen of a navigation popover around the result list its tab keeps: a progress
// strip, the search field and the result area. It does what every popover search does alike:
// Escape in the field closes the popover, Clear hands the focus back to the field, a focus
// request focuses it, the field and the strip show the matches, each row is a result tile
// selected while its match is the current one, and rows are measured ahead of layout in passes
// of bounded time. The tab connects the field's requests to its search.
class VELORAN_APP_EXPORT PopoverSearchPanel : public QWidget
{
    Q_OBJECT

public:
    // Measuring rows ahead of layout takes at most this long per pass; the rest follows in the
    // next passes.
    static constexpr qint64 measureNanosecondsPerPass = 4'000'000;
    static constexpr int tileInset = 6; // the tile's 3 around its text

    // What the field and the strip show.
    struct Matches
    {
        std::optional<int> current;
        int total = 0;
        // The counter's count; none hides it.
        std::optional<int> resultCount;
        bool enabled = true;
        // Shows the strip; `stoppable` adds the Stop button.
        bool searching = false;
        bool stoppable = false;
        // Done so far, 0 to 1; none: indeterminate.
        std::optional<double> progress;
        // A finished search found nothing: the result area says so.
        bool noMatches = false;
    };

    PopoverSearchPanel(const QString& hintText, FocusRequest* focusRequest, QWidget* parent);
    ~PopoverSearchPanel() override;

    // Places the result area under the field, with `list` somewhere inside it; rows show at most
    // `maxLines` of snippet.
    void setResultArea(QWidget* area, MeasuredRowList* list, std::optional<int> maxLines);

    AppSearchField* field() const { return m_field; }
    QProgressBar* progressBar() const { return m_progress; }
    // The font rows are measured in.
    QFont measuringFont() const;

    void showMatches(const Matches& matches);
    // "No matches" while a finished search found nothing; empty otherwise.
    QString noMatchesText() const;
    // The row of the result `index`.
    SearchResultTile* makeTile(
        const QList<TextSpan>& spans, int index, bool selected, QWidget* parent) const;
    // Selects the made tile of `current` and no other.
    void selectTiles(std::optional<int> current) const;
    // A row's extent in a list `width` wide: its tile's height and the gap below.
    double measureTile(const QList<TextSpan>& spans, int width) const;
    // Whether a measuring pass started now still has time; ask it once a row.
    static std::function<bool()> measuringBudget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleFocusRequest();

    QPointer<FocusRequest> m_focusRequest;
    QProgressBar* m_progress;
    AppSearchField* m_field;
    MeasuredRowList* m_list = nullptr;
    HighlightedText* m_measurer = nullptr;
    QLabel* m_noMatches = nullptr;
    std::optional<int> m_maxLines;
};

} // namespace veloran
