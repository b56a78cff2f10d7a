// mviewload: loads every page of a TIFF file into a thumbnail view, as the multi-image component does,
// and says how many pages the view holds and how large its store's temporary file became (a tool for
// whole-process measurements of loading many pages; not part of the program).
//
//   mviewload make PAGES FILE   writes a TIFF file of PAGES pages of 1 x 1 white pixel (5.5 MB for 70,000)
//   mviewload load FILE         loads FILE's pages into a view
#include "bench/imaging/pxtinypages.h"
#include "imaging/io/pxmio.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
        const std::vector<uint8_t> f = Pxbench::TinyPagesTiff(uint32_t(std::strtoul(argv[2], nullptr, 10)));
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "load") != 0) {
        std::fprintf(stderr, "usage: mviewload make PAGES FILE | mviewload load FILE\n");
        return 2;
    }
    GuiTest::StartHeadlessOnce("mviewload");
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    mio.LoadFromFileTIFF(argv[2]);
    std::printf("pages %d, store file %llu bytes%s\n", view.GetImageCount(),
                static_cast<unsigned long long>(view.GetImageStore()->GetFileSize()),
                mio.GetAborting() ? ", aborted" : "");
    return mio.GetAborting() ? 1 : 0;
}
