/*
 * Tests how a document's file is copied into a sealed memory file, and when that copy comes to
 * exist. The first case drives PdfDocumentBytes directly over a plain file with three announced
 * sizes; the second goes through an opened PdfDocument and lists the memory files before and after
 * its bytes are asked for. That list covers the whole process, so a document's memory file left
 * open elsewhere would fail the second case.
 */
#include "pdf_test_support.h"
#include "pdfview/pdf_document.h"
#include "pdfview/pdf_document_bytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace veloran {
namespace {

using namespace veloran::test;

// The documents' memory files this process holds open: the size of each.
QList<qint64> documentMemoryFiles()
{
    QList<qint64> sizes;
    // A memory file's link names no existing path, so QDir sees a broken link, which it lists only
    // with QDir::System.
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System)) {
        char target[256] = {};
        const QByteArray link = ("/proc/self/fd/" + fd).toLatin1();
        // readlink writes no terminating zero; the byte held back from the zeroed buffer supplies
        // it. Entries that are no links, such as "." and "..", fail here and are skipped.
        if (::readlink(link.constData(), target, sizeof target - 1) > 0
            && QByteArray(target).startsWith("/memfd:veloran-pdf-document"))
            sizes.append(::lseek(fd.toInt(), 0, SEEK_END));
    }
    return sizes;
}

TEST(PdfDocumentBytes, HoldsTheFileInAMemoryFileThatCanNoLongerChange)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content.append(char('a' + i % 26));
    QFile file(dir.filePath("document.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(content), content.size());
    // The read below goes through the descriptor, past QFile's own buffer, so the content must
    // have left that buffer first.
    ASSERT_TRUE(file.flush());
    const struct
    {
        const char* name;
        qint64 announced;
        QByteArray expected;
    } cases[] = {
        {"the whole file", content.size(), content},
        {"a file shorter than when it was opened", content.size() + 4096, content},
        {"an empty file", 0, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine reads through the same descriptor: its position stays where it was.
        ASSERT_EQ(::lseek(file.handle(), 17, SEEK_SET), 17);
        const auto bytes = PdfDocumentBytes::read(file.handle(), c.announced);
        EXPECT_EQ(::lseek(file.handle(), 0, SEEK_CUR), 17);
        EXPECT_EQ(bytes->bytes(), c.expected);
        if (c.expected.isEmpty()) {
            // The file still holds its 200000 bytes here; announced as 0, it yields none, and
            // there is no descriptor to check.
            EXPECT_EQ(bytes->sharedDescriptor(), -1);
            continue;
        }
        const int shared = bytes->sharedDescriptor();
        ASSERT_GE(shared, 0);
        constexpr int fullySealed = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
        EXPECT_EQ(::fcntl(shared, F_GET_SEALS) & fullySealed, fullySealed);
        EXPECT_EQ(::fcntl(shared, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no child inherits it";
        EXPECT_EQ(::lseek(shared, 0, SEEK_END), c.expected.size());
        // Neither the file nor anyone holding the memory file changes what was read.
        EXPECT_LT(::pwrite(shared, "x", 1, 0), 0);
        ASSERT_EQ(::pwrite(file.handle(), "X", 1, 0), 1);
        EXPECT_EQ(bytes->bytes(), c.expected);
        // Puts back the 'a' that content begins with, since the next case reads the same file.
        ASSERT_EQ(::pwrite(file.handle(), "a", 1, 0), 1);
    }
}

TEST(PdfDocumentBytes, ADocumentOnlyViewedHoldsNoCopyOfItsFile)
{
    const PdfDocumentRef document = openPdf(fixturePdfPath());
    ASSERT_TRUE(document);
    EXPECT_FALSE(renderWholePage(document, 0).isNull());
    EXPECT_TRUE(documentMemoryFiles().isEmpty());
    EXPECT_FALSE(document->hasBytes());
    // Asked for (the outline, the search's helpers): one copy, the file's size.
    EXPECT_EQ(document->bytes().size(), document->fileSize());
    EXPECT_TRUE(document->hasBytes());
    EXPECT_EQ(documentMemoryFiles(), QList<qint64> {document->fileSize()});
}

} // namespace
} // namespace veloran
