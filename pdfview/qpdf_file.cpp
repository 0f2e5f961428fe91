#include "pdfview/qpdf_file.h"

#include "pdfview/qpdf_named_dests.h"
#include "pdfview/qpdf_page_tree.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>

namespace veloran {

QpdfFile::Mapping::~Mapping()
{
    if (address)
        ::munmap(address, size);
}

std::shared_ptr<QpdfFile> QpdfFile::parse(int descriptor, const std::string& name)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw std::system_error(errno, std::generic_category(), "the file cannot be read");
    if (status.st_size <= 0)
        throw std::system_error(EINVAL, std::generic_category(), "the file is empty");
    std::shared_ptr<QpdfFile> file(new QpdfFile());
    void* address = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "the file cannot be mapped");
    file->m_mapping.address = address;
    file->m_mapping.size = size_t(status.st_size);
    file->m_pdf.setSuppressWarnings(true);
    file->m_pdf.processMemoryFile(
        name.c_str(), static_cast<const char*>(address), file->m_mapping.size);
    file->m_pages = std::make_unique<QpdfPageTree>(file->m_pdf);
    file->m_names = std::make_unique<QpdfNamedDests>(file->m_pdf);
    return file;
}

QpdfFile::~QpdfFile()
{
    // What reads the parse goes before it.
    m_names.reset();
    m_pages.reset();
}

QpdfFile::Locked QpdfFile::lock()
{
    return {std::unique_lock(m_lock), m_pdf, *m_pages, *m_names};
}

} // namespace veloran
