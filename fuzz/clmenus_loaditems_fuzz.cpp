// Fuzz target: loading menu items from a stored component file (LoadItemsFromFiles), as a program loads
// a menu file someone handed it. Every input must add its items or fail with the reader's clean error
// while the menu keeps what it had; only TClMenuItem components may ever be made from a file.
#include "controls/standard/clmenus.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace clmenus_loaditems_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The popup menu's window layer runs offscreen without a display.
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    (void)offscreen;
    static const std::string file = [] {
        char name[] = "/tmp/kelvor-clmenus-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (Size > 0 && std::fwrite(Data, 1, Size, f) != Size) std::abort();
    std::fclose(f);

    TClPopupMenu menu(nullptr);
    menu.GetItems()->Add(Clmenus::ClNewItem(u"Kept", 0, false, true, nullptr, 0, u""));
    bool loaded = false;
    try {
        Clmenus::LoadItemsFromFiles(&menu, {file});
        loaded = true;
    } catch (EReadError&) {
    }
    TClMenuItem* root = menu.GetItems();
    if (root->GetItem(0)->GetCaption() != u"Kept") __builtin_trap();
    if (!loaded && root->GetCount() != 1) __builtin_trap();
    if (loaded && root->GetCount() != 2) __builtin_trap();
    // Whatever was loaded builds its system menus.
    menu.GetHandle();
    return 0;
}

} // namespace clmenus_loaditems_fuzz
