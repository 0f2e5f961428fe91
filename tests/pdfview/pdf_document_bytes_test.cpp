#include "pdfview/pdf_document_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace veloran {
namespace {

TEST(PdfDocumentBytes, HoldsTheFileInAMemoryFileThatCanNoLongerChange)
{
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 200000; ++i)
        content.append(char('a' + i % 26));
    QFile file(dir.filePath("document.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(content), content.size());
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
            EXPECT_EQ(bytes->sharedDescriptor(), -1);
            continue;
        }
        const int shared = bytes->sharedDescriptor();
        ASSERT_GE(shared, 0);
        constexpr int kSealed = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
        EXPECT_EQ(::fcntl(shared, F_GET_SEALS) & kSealed, kSealed);
        EXPECT_EQ(::fcntl(shared, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no child inherits it";
        EXPECT_EQ(::lseek(shared, 0, SEEK_END), c.expected.size());
        // Neither the file nor anyone holding the memory file changes what was read.
        EXPECT_LT(::pwrite(shared, "x", 1, 0), 0);
        ASSERT_EQ(::pwrite(file.handle(), "X", 1, 0), 1);
        EXPECT_EQ(bytes->bytes(), c.expected);
        ASSERT_EQ(::pwrite(file.handle(), "a", 1, 0), 1);
    }
}

} // namespace
} // namespace veloran
