#pragma once

// Helpers shared by the reader state tests: real documents (the committed fixture and a long
// generated one) and a clock the test advances by hand.

#include "pdfview/pdf_document.h"
#include "support/await.h"
#include "support/fake_clock.h"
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

} // namespace veloran::test
