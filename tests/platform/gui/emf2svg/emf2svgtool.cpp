// emf2svgtool: the independent rendering the metafile tests compare with. Converts an enhanced
// metafile to SVG through Debian's libemf2svg.
//
//   emf2svgtool IN.emf OUT.svg WIDTH HEIGHT
//
// Exits 0 when the library converted the file, 1 when it refused it, 2 on wrong arguments.
#include <emf2svg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: emf2svgtool IN.emf OUT.svg WIDTH HEIGHT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
    generatorOptions options{};
    options.svgDelimiter = true;
    options.imgWidth = std::atof(argv[3]);
    options.imgHeight = std::atof(argv[4]);
    char* svg = nullptr;
    size_t length = 0;
    if (emf2svg(bytes.data(), bytes.size(), &svg, &length, &options) == 0 || svg == nullptr) {
        std::fprintf(stderr, "emf2svgtool: libemf2svg refused %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(svg, std::streamsize(length));
    std::free(svg);
    return out.good() ? 0 : 1;
}
