// pxjpegtran: one lossless JPEG transform of a file through Kelvor's image I/O unit, headless.
//
//   pxjpegtran [-grayscale] [-copy none|comments|all] TRANSFORM IN OUT
//
// TRANSFORM is one of -rotate 90|180|270, -flip horizontal|vertical, -transpose, -transverse or
// -cut LEFT TOP RIGHT BOTTOM (pixels, right and bottom inclusive). The words follow jpegtran's, so that
// the two can be compared and timed side by side; partial iMCUs are always trimmed. Runs
// Pximageio::JpegLosslessTransform (OUT may be IN); exits 0 on success, 1 when the transform failed,
// 2 on wrong arguments.
#include "imaging/io/pximageio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage(FILE* To) {
    std::fprintf(To, "usage: pxjpegtran [-grayscale] [-copy none|comments|all] TRANSFORM IN OUT\n"
                     "TRANSFORM: -rotate 90|180|270, -flip horizontal|vertical, -transpose, -transverse,\n"
                     "           -cut LEFT TOP RIGHT BOTTOM\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    bool grey = false;
    TPxJpegCopyMarkers copy = jcCopyComments;
    TPxJpegTransform transform = jtNone;
    TRect cut{};
    int i = 1;
    auto next = [&]() -> std::string { return i < argc ? argv[i++] : ""; };
    while (i < argc - 2) {
        const std::string a = next();
        if (a == "-grayscale") {
            grey = true;
        } else if (a == "-copy") {
            const std::string v = next();
            if (v == "none")
                copy = jcCopyNone;
            else if (v == "comments")
                copy = jcCopyComments;
            else if (v == "all")
                copy = jcCopyAll;
            else
                return Usage(stderr);
        } else if (a == "-rotate") {
            const std::string v = next();
            if (v == "90")
                transform = jtRotate90;
            else if (v == "180")
                transform = jtRotate180;
            else if (v == "270")
                transform = jtRotate270;
            else
                return Usage(stderr);
        } else if (a == "-flip") {
            const std::string v = next();
            if (v == "horizontal")
                transform = jtHorizFlip;
            else if (v == "vertical")
                transform = jtVertFlip;
            else
                return Usage(stderr);
        } else if (a == "-transpose") {
            transform = jtTranspose;
        } else if (a == "-transverse") {
            transform = jtTransverse;
        } else if (a == "-cut") {
            if (i + 4 > argc - 2) return Usage(stderr);
            transform = jtCut;
            cut = TRect{std::atoi(argv[i]), std::atoi(argv[i + 1]), std::atoi(argv[i + 2]),
                        std::atoi(argv[i + 3])};
            i += 4;
        } else {
            return Usage(stderr);
        }
    }
    if (i != argc - 2) return Usage(stderr);
    const AnsiString in = argv[argc - 2], out = argv[argc - 1];
    if (!Pximageio::JpegLosslessTransform(in, out, transform, grey, copy, cut)) {
        std::fprintf(stderr, "pxjpegtran: cannot transform %s into %s\n", in.c_str(), out.c_str());
        return 1;
    }
    return 0;
}
