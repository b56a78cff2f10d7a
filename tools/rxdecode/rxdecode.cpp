// rxdecode: decodes a WAV file headless through the receive chain and prints what it finds.
// The receive chain is not built yet, so for now the tool only says so.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "rxdecode: the receive chain is not built yet; nothing to decode.\n");
    return 0;
}
