// Checks one file against a length and a SHA-256 with the code the download service checks a
// cached copy with (length first, then the digest streamed in chunks), so that the whole
// process can be timed beside other hashing tools on the same file. Exit code 0 when it
// matches. The verification is compiled in rather than loaded with the application library,
// whose start-up alone (web engine and all) takes longer than hashing the file.
//
//   app_pdf_verify_file_bench FILE SHA256 SIZE
//   (pdf_verify_file_compare.sh beside this file times it against sha256sum and openssl)
#include "app/documents/file_verification.h"

#include <cstdio>

using namespace veloran;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE SHA256 SIZE\n", argv[0]);
        return 2;
    }
    const FileVerification verification = FileVerification::check(QString::fromLocal8Bit(argv[1]),
        QByteArray(argv[3]).toLongLong(), QString::fromLatin1(argv[2]));
    if (!verification.error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(verification.error));
    return verification.matches ? 0 : 1;
}
