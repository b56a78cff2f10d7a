// pxconvert: converts an image file through Kelvor's image I/O component, headless.
//
//   pxconvert IN OUT
//
// Loads IN with TPxImageIO::LoadFromFile (the format by IN's extension, as the viewer loads pictures)
// and saves it with TPxImageIO::SaveToFile in the format OUT's extension names. A failed load or save
// prints the component's reason and exits 1; wrong arguments exit 2; success exits 0. Every codec the
// component has can be tried on files made by other programs this way.
#include "imaging/io/pximageio.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: pxconvert IN OUT\n"
                         "Loads the image file IN and saves it in the format OUT's extension names.\n");
    return 2;
}

// The component's reason for its last failure, or a general one.
AnsiString Reason(const TPxImageIO& IO, const char* Fallback) {
    return IO.GetErrorText().empty() ? AnsiString(Fallback) : IO.GetErrorText();
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (argc != 3) return Usage();
    const AnsiString in = argv[1], out = argv[2];
    TPxImageIO io(nullptr);
    try {
        io.LoadFromFile(in);
    } catch (const Exception& e) {
        std::fprintf(stderr, "pxconvert: cannot load %s: %s\n", in.c_str(), e.Message().c_str());
        return 1;
    }
    if (io.GetAborting()) {
        std::fprintf(stderr, "pxconvert: cannot load %s: %s\n", in.c_str(),
                     Reason(io, "the file is not an image of a format that can be read").c_str());
        return 1;
    }
    try {
        io.SaveToFile(out);
    } catch (const Exception& e) {
        std::fprintf(stderr, "pxconvert: cannot save %s: %s\n", out.c_str(), e.Message().c_str());
        return 1;
    }
    if (io.GetAborting()) {
        std::fprintf(stderr, "pxconvert: cannot save %s: %s\n", out.c_str(),
                     Reason(io, "no format that can be written has this extension").c_str());
        return 1;
    }
    return 0;
}
