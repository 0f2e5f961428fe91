#pragma once

// Helpers shared by the reader state tests: real documents (the committed fixture and a long
// generated one) and a clock the test advances by hand.

#include "app/util/clock.h"
#include "pdfview/pdf_document.h"
#include "support/await.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace veloran::test {

// Five pages: 612x792, 595x842, 842x595, 400x500, 612x792 points.
inline PdfDocumentRef openFixturePdf()
{
    PdfOpenResult result
        = awaitTask(PdfDocument::open(QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf")));
    EXPECT_TRUE(result.document) << result.error.toStdString();
    return result.document;
}

// `pageCount` Letter pages (612x792 points).
inline PdfDocumentRef openLongPdf(int pageCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = pdf_fixtures::buildLargePdf(pageCount);
        file.write(bytes.data(), qint64(bytes.size()));
    }
    PdfOpenResult result = awaitTask(PdfDocument::open(path));
    EXPECT_TRUE(result.document) << result.error.toStdString();
    return result.document;
}

// How a task ended: `error` is null when it completed.
struct TaskOutcome
{
    std::exception_ptr error;
    // The failure's message, or empty.
    std::string message() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown failure";
        }
    }
};

template<class T> QCoro::Task<TaskOutcome> outcomeOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return TaskOutcome {std::current_exception()};
    }
    co_return TaskOutcome {};
}

// Timers fire only when the test advances the clock, in the order they fall due.
class FakeClock : public Clock
{
public:
    using ms = std::chrono::milliseconds;

    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<Timer>(this, std::move(onTimeout));
    }

    ms now() const { return now_; }

    void advance(ms by)
    {
        const ms end = now_ + by;
        while (Timer* next = nextDueBy(end)) {
            now_ = next->due;
            next->active = false;
            next->onTimeout();
        }
        now_ = end;
    }

    int activeTimerCount() const
    {
        return int(std::count_if(
            timers_.begin(), timers_.end(), [](const Timer* t) { return t->active; }));
    }

private:
    struct Timer : ClockTimer
    {
        Timer(FakeClock* clock, std::function<void()> callback)
            : clock(clock)
            , onTimeout(std::move(callback))
        {
            clock->timers_.push_back(this);
        }
        ~Timer() override { std::erase(clock->timers_, this); }
        void start(ms delay) override
        {
            due = clock->now_ + delay;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        FakeClock* clock;
        std::function<void()> onTimeout;
        ms due {0};
        bool active = false;
    };

    Timer* nextDueBy(ms end) const
    {
        Timer* next = nullptr;
        for (Timer* t : timers_) {
            if (t->active && t->due <= end && (!next || t->due < next->due))
                next = t;
        }
        return next;
    }

    ms now_ {0};
    std::vector<Timer*> timers_;
};

} // namespace veloran::test
