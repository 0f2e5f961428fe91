// Writes the committed PDF fixtures. Build and run with tools/pdf_fixtures/generate.
#include "damaged_pdf_fixtures.h"
#include "pdf_fixture_builder.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {
bool write(const std::string& path, const std::string& bytes)
{
    // Binary mode stops newline translation, which would shift the byte offsets stored in the
    // cross-reference table.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed open also ends up false here.
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_fixtures <output.pdf> <folder for the damaged documents>\n";
        return 2;
    }
    // In the loop, write() stands left of && so one failure doesn't skip the remaining files.
    bool ok = write(argv[1], veloran::pdf_fixtures::buildFixturePdf());
    for (const auto& [name, bytes] : veloran::pdf_fixtures::damagedFixtures())
        ok = write(std::string(argv[2]) + "/" + name, bytes) && ok;
    return ok ? 0 : 1;
}
