/*
 * Maps an open file into memory, has qpdf parse it there, and hands out the result under a mutex.
 * Failures of the system calls and of qpdf all leave parse() as QpdfFileUnreadable, with the
 * password case marked. The mapping lives as long as the parse, since qpdf goes on reading objects
 * from it on demand.
 */
#include "pdfview/qpdf_file.h"

#include "pdfview/qpdf_named_dests.h"
#include "pdfview/qpdf_page_tree.h"

#include <cerrno>
#include <cstring>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <sys/mman.h>
#include <sys/stat.h>

namespace veloran {

struct QpdfFile::Parsed
{
    // Declared first: the parse that reads it goes before it.
    struct Mapping
    {
        void* address = nullptr;
        size_t size = 0;
        ~Mapping()
        {
            if (address)
                ::munmap(address, size);
        }
    } mapping;
    // The two helpers below are built from this object, so it must stay declared before them;
    // destruction then runs in reverse, helpers first.
    QPDF pdf;
    QpdfPageTree pages {pdf};
    QpdfNamedDests names {pdf};
};

std::shared_ptr<QpdfFile> QpdfFile::parse(int descriptor, const std::string& name)
{
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0)
        throw QpdfFileUnreadable(std::strerror(errno), false);
    // mmap refuses a length of zero, so an empty file gets its own message here.
    if (status.st_size <= 0)
        throw QpdfFileUnreadable("the file is empty", false);
    auto parsed = std::make_unique<Parsed>();
    void* address = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED)
        throw QpdfFileUnreadable(std::strerror(errno), false);
    // Stored only after the check: MAP_FAILED is not null, and the destructor would try to unmap
    // it.
    parsed->mapping.address = address;
    parsed->mapping.size = size_t(status.st_size);
    try {
        parsed->pdf.setSuppressWarnings(true);
        parsed->pdf.processMemoryFile(
            name.c_str(), static_cast<const char*>(address), parsed->mapping.size);
    } catch (const QPDFExc& e) {
        throw QpdfFileUnreadable(e.what(), e.getErrorCode() == qpdf_e_password);
    } catch (const std::exception& e) {
        throw QpdfFileUnreadable(e.what(), false);
    }
    std::shared_ptr<QpdfFile> file(new QpdfFile());
    file->m_parsed = std::move(parsed);
    return file;
}

QpdfFile::~QpdfFile() = default;

QpdfFile::Locked QpdfFile::lock()
{
    // Braced initialisers are evaluated in order, so the mutex is held before the parse is
    // touched. The references are for use only while the returned object lives.
    return {std::unique_lock(m_lock), m_parsed->pdf, m_parsed->pages, m_parsed->names};
}

} // namespace veloran
