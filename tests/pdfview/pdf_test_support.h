#pragma once

// Helpers shared by the PDF view tests: the committed fixture, generated documents and
// waiting for worker results.

#include "pdfview/pdf_document.h"
#include "support/await.h"
#include "tools/pdf_fixtures/pdf_fixture_builder.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <exception>

namespace veloran::test {

inline QString fixturePdfPath()
{
    return QStringLiteral(VELORAN_TEST_FIXTURES "/pdf/fixture.pdf");
}

inline PdfDocumentRef openPdf(const QString& path)
{
    PdfOpenResult result = awaitTask(PdfDocument::open(path));
    EXPECT_TRUE(result.document) << result.error.toStdString();
    return result.document;
}

// Writes bytes to a file in `dir` and returns its path.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// The message of the exception a task ends with, or empty when it completes.
template<class T> QCoro::Task<QString> errorOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace veloran::test
