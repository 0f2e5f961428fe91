#pragma once

#include "pdfview/pdf_text_searching.h"
#include "pdfview/pdf_viewer_controller.h"

#include <QPointer>
#include <QRectF>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace veloran::test {

// A text search the test drives by hand: it searches nothing itself; the test tells it which
// page it works on and which matches it found. Jumps move the real viewer to the match's page.
// Matches are drawn with the boxes the test gave them.
class FakeTextSearch : public PdfTextSearching
{
public:
    explicit FakeTextSearch(PdfViewerController* controller)
        : m_controller(controller)
    { }

    int runNumber() const override { return run; }
    const QList<PdfTextMatch>& matches() const override { return found; }
    std::optional<int> currentIndex() const override { return current; }
    std::optional<QRegularExpression> pattern() const override { return expression; }
    bool isSearching() const override { return searching; }
    std::optional<int> searchingPageNumber() const override { return workingPage; }
    int searchedPageCount() const override { return searched; }
    std::optional<int> pageCount() const override { return 5; }

    void startTextSearch(const QRegularExpression& pattern, bool goToFirstMatch,
        std::optional<int> startPageNumber) override
    {
        EXPECT_FALSE(goToFirstMatch) << "the searcher makes its own first jump";
        if (pattern.pattern().isEmpty()) {
            resetTextSearch();
            return;
        }
        startPages.append(startPageNumber);
        if (expression && *expression == pattern)
            return;
        ++run;
        expression = pattern;
        found.clear();
        current.reset();
        workingPage.reset();
        searched = 0;
        searching = active;
        emit changed();
    }
    QCoro::Task<int> goToMatchOfIndex(int index) override
    {
        if (index < 0 || index >= found.size())
            co_return -1;
        jumps.append(found[index].pageNumber);
        QPointer<FakeTextSearch> self(this);
        auto going = m_controller->goToPage(found[index].pageNumber);
        co_await std::move(going);
        if (!self)
            co_return -1;
        current = index;
        emit changed();
        co_return index;
    }
    void stopTextSearch() override
    {
        ++run;
        expression.reset();
        searching = false;
        emit changed();
    }
    void resetTextSearch() override
    {
        ++run;
        expression.reset();
        found.clear();
        current.reset();
        searching = false;
        workingPage.reset();
        emit changed();
    }
    void setActive(bool value) override
    {
        if (value == active)
            return;
        active = value;
        ++run; // pausing cancels the run; resuming begins a new one
        searching = value && expression.has_value();
        emit changed();
    }
    bool isActive() const override { return active; }
    QList<PdfPageMatch> matchesOnPage(int pageIndex) const override
    {
        QList<PdfPageMatch> onPage;
        for (int i = 0; i < found.size(); ++i) {
            if (found[i].pageNumber == pageIndex + 1)
                onPage.append({found[i].bounds, current == i});
        }
        return onPage;
    }
    void requestMatchBounds(int pageNumber) override { boundsRequests.append(pageNumber); }
    void dispose() override { disposed = true; }

    // The run takes up a page.
    void workOn(int page)
    {
        workingPage = page;
        emit changed();
    }
    // The run found a match on a page (kept in document order), with its box in page space
    // (none: not measured yet).
    void find(int page, std::optional<QRectF> box = QRectF(72, 90, 60, 14))
    {
        PdfTextMatch match;
        match.pageNumber = page;
        match.start = int(found.size());
        match.end = match.start + 6;
        match.context = QStringLiteral("office");
        if (box)
            match.bounds = {*box};
        const auto at = std::upper_bound(found.begin(), found.end(), page,
            [](int p, const PdfTextMatch& m) { return p < m.pageNumber; });
        found.insert(at, match);
        ++searched;
        emit changed();
    }
    void finish()
    {
        searching = false;
        emit changed();
    }

    int run = 0;
    QList<PdfTextMatch> found;
    std::optional<int> current;
    std::optional<QRegularExpression> expression;
    bool searching = false;
    bool active = true;
    std::optional<int> workingPage;
    int searched = 0;
    bool disposed = false;
    QList<std::optional<int>> startPages;
    // Page of every jump asked of the text search.
    QList<int> jumps;
    // Page (from 1) of every request for match boxes.
    QList<int> boundsRequests;

private:
    PdfViewerController* m_controller;
};

} // namespace veloran::test
