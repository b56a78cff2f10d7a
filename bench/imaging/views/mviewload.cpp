// mviewload: loads every page of a TIFF file into a thumbnail view, as the multi-image component does,
// and says how many pages the view holds and how large its store's temporary file became; with save,
// it then writes the view's pages to a TIFF file, and times the load and the save apart (a tool for
// whole-process measurements of loading and saving many pages; not part of the program).
//
//   mviewload make PAGES FILE [SIDE]  writes a TIFF file of PAGES pages of SIDE x SIDE white pixels (1 to
//                                     8, 1 by default; 5.5 MB for 70,000 pages)
//   mviewload load FILE               loads FILE's pages into a view
//   mviewload save FILE OUT           loads FILE's pages into a view, then saves them to OUT
#include "bench/imaging/pxtinypages.h"
#include "imaging/io/pxmio.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/testsupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/resource.h>

namespace {

// Wall, user and system seconds since the process began, to time one step by the difference.
struct TTimes {
    double Wall, User, System;
    static TTimes Now() {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                sec(u.ru_utime), sec(u.ru_stime)};
    }
    void Print(const char* Step, const TTimes& Start) const {
        std::printf("%s: %.1f ms (user %.1f ms, system %.1f ms)\n", Step, (Wall - Start.Wall) * 1e3,
                    (User - Start.User) * 1e3, (System - Start.System) * 1e3);
    }
};

void PrintStore(const TPxVirtualDIBList& Store) {
    const TPxVirtualDIBList::TWork& w = Store.GetWork();
    std::printf(
        "store: file %llu bytes, %llu size changes, %llu slots mapped, %llu unmapped\n",
        static_cast<unsigned long long>(Store.GetFileSize()), static_cast<unsigned long long>(w.FileResizes),
        static_cast<unsigned long long>(w.SlotsMapped), static_cast<unsigned long long>(w.SlotsUnmapped));
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make") == 0) {
        const uint32_t side = argc == 5 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 1;
        if (side < 1 || side > 8) {
            std::fprintf(stderr, "mviewload: SIDE is 1 to 8\n");
            return 2;
        }
        const std::vector<uint8_t> f =
            Pxbench::TinyPagesTiff(uint32_t(std::strtoul(argv[2], nullptr, 10)), side);
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return 0;
    }
    const bool load = argc == 3 && std::strcmp(argv[1], "load") == 0;
    const bool save = argc == 4 && std::strcmp(argv[1], "save") == 0;
    if (!load && !save) {
        std::fprintf(stderr, "usage: mviewload make PAGES FILE [SIDE] | mviewload load FILE | "
                             "mviewload save FILE OUT\n");
        return 2;
    }
    GuiTest::StartHeadlessOnce("mviewload");
    TPxImageMView view(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&view);
    const TTimes start = TTimes::Now();
    mio.LoadFromFileTIFF(argv[2]);
    const TTimes loaded = TTimes::Now();
    std::printf("pages %d, store file %llu bytes%s\n", view.GetImageCount(),
                static_cast<unsigned long long>(view.GetImageStore()->GetFileSize()),
                mio.GetAborting() ? ", aborted" : "");
    if (mio.GetAborting()) return 1;
    loaded.Print("load", start);
    PrintStore(*view.GetImageStore());
    if (!save) return 0;
    mio.SaveToFileTIFF(argv[3]);
    TTimes::Now().Print("save", loaded);
    PrintStore(*view.GetImageStore());
    if (mio.GetAborting()) {
        std::printf("save failed: %s\n", mio.GetErrorText().c_str());
        return 1;
    }
    return 0;
}
