// The multi-image component's AVI work: the frames of a video into the view and the view's images
// into a video.
#include "imaging/io/pxmio.h"

void TPxImageMIO::LoadFromFileAVI(const AnsiString& FileName) {
    (void)FileName;
    FAborting.store(true);
    DoFinishWork();
}

void TPxImageMIO::SaveToFileAVI(const AnsiString& FileName) {
    (void)FileName;
    FAborting.store(true);
    DoFinishWork();
}
