#include "pdfview/pdf_document_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace veloran {

namespace {

// The file behind `descriptor` from offset 0 into `into`, by the kernel alone; the bytes copied.
qint64 copyInto(int into, int descriptor, qint64 size)
{
    off_t offset = 0;
    while (offset < size) {
        const ssize_t n = ::sendfile(into, descriptor, &offset, size_t(size - offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // cut short (the file shrank) or not possible: what there is
    }
    return offset;
}

QByteArray readCopy(int descriptor, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(descriptor, bytes.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // cut short (the file shrank): what there is
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

std::shared_ptr<const PdfDocumentBytes> PdfDocumentBytes::read(int descriptor, qint64 size)
{
    std::shared_ptr<PdfDocumentBytes> result(new PdfDocumentBytes());
    if (descriptor < 0 || size <= 0)
        return result;
    const int shared = ::memfd_create("veloran-pdf-document", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (shared >= 0) {
        const qint64 copied = copyInto(shared, descriptor, size);
        // Stopped short of the size only where the file ends (it shrank); otherwise the kernel
        // could not copy it and the bytes are read below.
        char beyond = 0;
        const bool whole = copied == size || ::pread(descriptor, &beyond, 1, copied) == 0;
        constexpr int seals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
        void* mapped = MAP_FAILED;
        // Sealed before it is mapped: a writable shared mapping would refuse the seal.
        if (copied > 0 && whole && ::fcntl(shared, F_ADD_SEALS, seals) == 0)
            mapped = ::mmap(nullptr, size_t(copied), PROT_READ, MAP_SHARED, shared, 0);
        if (mapped != MAP_FAILED) {
            result->m_descriptor = shared;
            result->m_mapped = static_cast<const char*>(mapped);
            result->m_size = copied;
            return result;
        }
        ::close(shared);
    }
    result->m_copy = readCopy(descriptor, size);
    result->m_size = result->m_copy.size();
    return result;
}

PdfDocumentBytes::~PdfDocumentBytes()
{
    if (m_mapped)
        ::munmap(const_cast<char*>(m_mapped), size_t(m_size));
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QByteArray PdfDocumentBytes::bytes() const
{
    return m_mapped ? QByteArray::fromRawData(m_mapped, m_size) : m_copy;
}

} // namespace veloran
