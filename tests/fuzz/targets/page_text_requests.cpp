// What the application writes to a page-text helper, as the helper reads and answers it: a
// document frame (a PDF) and page requests, from the helper's standard input.

#include "fuzz/fuzz_target.h"
#include "pdftext/page_text_server.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace veloran;

VELORAN_FUZZ_TARGET(page_text_requests)
{
    const int input = ::memfd_create("page-text-requests", MFD_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    VELORAN_FUZZ_CHECK(input >= 0 && output >= 0);
    VELORAN_FUZZ_CHECK(::write(input, data, size) == ssize_t(size));
    VELORAN_FUZZ_CHECK(::lseek(input, 0, SEEK_SET) == 0);
    const pdftext::ExitCode code = pdftext::servePageText(input, output);
    VELORAN_FUZZ_CHECK(code == pdftext::done || code == pdftext::brokenInput);
    ::close(input);
    ::close(output);
}
