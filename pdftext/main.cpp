// veloran-pdf-text: reads the text of a document's pages for the application that started it.
// It speaks only through its standard input and output (pdfview/pdf_text_frames.h): the
// document's bytes first, then page requests, each answered in order. It ends when its input
// ends or its parent dies, and at the first frame that breaks the protocol.

#include "pdftext/page_text_server.h"

#include <QCoreApplication>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Never outlive the application, even when it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return veloran::pdftext::orphaned;
    std::signal(SIGPIPE, SIG_IGN);
    // At the application's own priority: a search the user waits for should not yield to
    // everything else on a busy machine. The application starts fewer helpers than there are
    // cores, so its renders and input keep one.
    QCoreApplication app(argc, argv);

    return veloran::pdftext::servePageText(STDIN_FILENO, STDOUT_FILENO);
}
