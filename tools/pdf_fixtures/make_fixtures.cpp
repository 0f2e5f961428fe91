// Writes the committed PDF fixture. Build and run with tools/pdf_fixtures/generate.
#include "pdf_fixture_builder.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_fixtures <output.pdf>\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << veloran::pdf_fixtures::buildFixturePdf();
    return out ? 0 : 1;
}
