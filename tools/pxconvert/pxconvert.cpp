// pxconvert: converts an image file through Kelvor's image I/O component, headless.
//
//   pxconvert IN OUT
//
// Loads IN with TPxImageIO::LoadFromFile (the format by IN's extension, as the viewer loads pictures)
// and saves it with TPxImageIO::SaveToFile in the format OUT's extension names. A failed load or save
// prints the component's reason and exits 1; wrong arguments exit 2; success exits 0. Every codec the
// component has can be tried on files made by other programs this way. Metafiles are drawn on white,
// as a page of line art or text is meant to be seen (the component's own background is black).
#include "imaging/io/pximageio.h"
// Names the font configuration library's lasting caches for the leak checker of a sanitizer build.
#include "tests/support/leaksuppressions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage(FILE* To) {
    std::fprintf(To, "usage: pxconvert IN OUT\n"
                         "Loads the image file IN and saves it in the format OUT's extension names.\n");
    return 2;
}

// Runs one step of the conversion (the load or the save); false, with the reason printed, when it
// raised or left the component's Aborting set.
template <typename TStep>
bool Step(TPxImageIO& IO, const char* What, const AnsiString& Name, const char* Fallback, TStep&& Body) {
    AnsiString why;
    try {
        Body();
        if (!IO.GetAborting()) return true;
        why = IO.GetErrorText().empty() ? AnsiString(Fallback) : IO.GetErrorText();
    } catch (const Exception& e) {
        why = e.Message();
    }
    std::fprintf(stderr, "pxconvert: cannot %s %s: %s\n", What, Name.c_str(), why.c_str());
    return false;
}

// Whether the file's extension names a Windows or enhanced metafile.
bool IsMetafileName(const AnsiString& Name) {
    const size_t dot = Name.rfind('.');
    if (dot == AnsiString::npos) return false;
    std::string ext = Name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return ext == "wmf" || ext == "emf";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 3) return Usage(stderr);
    const AnsiString in = argv[1], out = argv[2];
    TPxImageIO io(nullptr);
    if (IsMetafileName(in)) io.SetBackground(clWhite);
    if (!Step(io, "load", in, "the file is not an image of a format that can be read", [&] { io.LoadFromFile(in); }))
        return 1;
    if (!Step(io, "save", out, "no format that can be written has this extension", [&] { io.SaveToFile(out); }))
        return 1;
    return 0;
}
