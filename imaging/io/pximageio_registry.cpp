// The format registry, content detection and the safe file writer.
#include "imaging/io/pximageio_internal.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Pximageio {

// Keeps the registry of image formats that callers look up by type or extension, recognises a
// stream's format from its content, and edits or counts the images in multi-image files. The
// registry is filled from the format table on first use, and its built-in rows fetch their codec
// from that table at each call. Detection asks the rows' own tests first, then the table's tests
// by rank. Edits run on a copy in memory, and the file is replaced only when its bytes changed.
// The registry is shared state without a lock here, so additions and removals must not overlap
// with lookups on other threads.
int32_t gSystemDPIX = 96;
int32_t gSystemDPIY = 96;
// Null means that no LZW routine is assigned. Assigning the GIF pair changes nothing in the
// registry until PxUpdateGIFStatus is called.
TGIFLZWDecompFunc DefGIF_LZWDECOMPFUNC = nullptr;
TGIFLZWCompFunc DefGIF_LZWCOMPFUNC = nullptr;
TTIFFLZWDecompFunc DefTIFF_LZWDECOMPFUNC = nullptr;
TTIFFLZWCompFunc DefTIFF_LZWCOMPFUNC = nullptr;
TPxIOPreviewsDialog PxIOPreviewsDialog;
TPxIOFileDialog PxIOFileDialog;
TPxIOPrintDialog PxIOPrintDialog;

namespace {

// Names and extension lists of a registry row keep at most this many characters.
constexpr size_t MaxRowText = 80;

// The built-in rows' routines: they hand the call to the format's codec when one is registered and
// fail (abort flag set) while there is none. Their presence marks what a format can do.
template <int32_t Type>
void BuiltinRead(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                 bool Preview) {
    // The codec is looked up at each call and not kept, so registering or removing one takes
    // effect without touching the row.
    const TPxCodec* c = PxGetCodec(Type);
    if (c == nullptr || !c->Read) {
        Progress.SetAborting();
        return;
    }
    TPxReadArgs a;
    a.Stream = Stream;
    a.Bitmap = Bitmap;
    a.Params = &Params;
    a.Progress = &Progress;
    a.Preview = Preview;
    a.NoMask = true;
    c->Read(a);
}

template <int32_t Type>
void BuiltinWrite(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    const TPxCodec* c = PxGetCodec(Type);
    if (c == nullptr || !c->Write) {
        Progress.SetAborting();
        return;
    }
    TPxWriteArgs a;
    a.Stream = Stream;
    a.Bitmap = Bitmap;
    a.Params = &Params;
    a.Progress = &Progress;
    c->Write(a);
}

// The built-in formats are recognised by the format table's own tests, never through their rows.
bool BuiltinTry(TStream*) {
    return false;
}

// The registry rows of the built-in formats, made from the format table. Their routines are bound
// per file type at compile time, so that they stay plain function references as the registry keeps them.
template <int32_t... Offset>
std::vector<TPxFileFormatInfo> BuiltinRows(std::integer_sequence<int32_t, Offset...>) {
    // Offsets start at 0 and file types at 1, so the routine for type t sits at index t - 1. A
    // table row's FileType must therefore lie between 1 and LastBuiltinType.
    const TPxReadImageStream readers[] = {&BuiltinRead<Offset + 1>...};
    const TPxWriteImageStream writers[] = {&BuiltinWrite<Offset + 1>...};
    std::vector<TPxFileFormatInfo> rows;
    for (const TPxFormat& f : Formats()) {
        TPxFileFormatInfo r;
        r.FileType = f.FileType;
        r.FullName = f.Name;
        r.Extension = f.Extensions;
        r.ReadFunction = readers[f.FileType - 1];
        // A null writer is how a row says that its format cannot be saved, as for cursors and
        // metafiles.
        r.WriteFunction = f.Writable ? writers[f.FileType - 1] : nullptr;
        r.TryFunction = &BuiltinTry;
        rows.push_back(r);
    }
    return rows;
}

// Built on the first call, so static initialisers elsewhere can use it in any order. Rows are held
// by pointer: the addresses that the lookups hand out survive later additions, though not the
// removal of that row.
std::vector<std::unique_ptr<TPxFileFormatInfo>>& Registry() {
    static std::vector<std::unique_ptr<TPxFileFormatInfo>> rows = [] {
        std::vector<std::unique_ptr<TPxFileFormatInfo>> r;
        for (const TPxFileFormatInfo& i : BuiltinRows(std::make_integer_sequence<int32_t, LastBuiltinType>()))
            r.push_back(std::make_unique<TPxFileFormatInfo>(i));
        return r;
    }();
    return rows;
}

} // namespace

const std::vector<std::unique_ptr<TPxFileFormatInfo>>& pxgFileFormats() {
    return Registry();
}

// Stores a shortened copy at the end of the list. Duplicates are not refused, and the lookups
// return the first match, so an added row does not override a built-in one with the same type or
// extension.
void PxFileFormatAdd(const TPxFileFormatInfo& FileFormatInfo) {
    auto row = std::make_unique<TPxFileFormatInfo>(FileFormatInfo);
    if (row->FullName.size() > MaxRowText) row->FullName.resize(MaxRowText);
    if (row->Extension.size() > MaxRowText) row->Extension.resize(MaxRowText);
    Registry().push_back(std::move(row));
}

void PxFileFormatRemove(int32_t FileType) {
    auto& rows = Registry();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if ((*it)->FileType == FileType) {
            rows.erase(it);
            return;
        }
}

TPxFileFormatInfo* PxFileFormatGetInfo(int32_t FileType) {
    for (auto& row : Registry())
        if (row->FileType == FileType) return row.get();
    return nullptr;
}

// Takes the extension without its dot, in either case. With the list "TIF;TIFF", "tif" is compared
// with "tif" and then "tiff", as whole items and not as prefixes. Empty items are skipped, so an
// empty extension finds no row.
TPxFileFormatInfo* PxFileFormatGetInfo2(const AnsiString& Extension) {
    AnsiString ext = Sysutils::LowerCase(Extension);
    for (auto& row : Registry()) {
        AnsiString list = Sysutils::LowerCase(row->Extension);
        size_t p = 0;
        while (p <= list.size()) {
            size_t q = list.find(';', p);
            if (q == AnsiString::npos) q = list.size();
            if (q > p && list.compare(p, q - p, ext) == 0 && q - p == ext.size()) return row.get();
            p = q + 1;
        }
    }
    return nullptr;
}

// Cuts items off the front until the one at Index is reached: in "TIF;TIFF;FAX", index 1 cuts
// "TIF", then returns "TIFF". An unknown type, a negative index or one past the end gives an empty
// string, which PxFileFormatGetExtCount uses as its stop.
AnsiString PxFileFormatGetExt(int32_t FileType, int32_t Index) {
    const TPxFileFormatInfo* row = PxFileFormatGetInfo(FileType);
    if (row == nullptr || Index < 0) return {};
    AnsiString rest = row->Extension;
    AnsiString r;
    for (int32_t i = 0; i <= Index; ++i) {
        if (rest.empty()) return {};
        size_t q = rest.find(';');
        if (q == AnsiString::npos) {
            r = rest;
            rest.clear();
        } else {
            r = rest.substr(0, q);
            rest.erase(0, q + 1);
        }
    }
    return r;
}

int32_t PxFileFormatGetExtCount(int32_t FileType) {
    int32_t n = 0;
    while (!PxFileFormatGetExt(FileType, n).empty())
        ++n;
    return n;
}

int32_t FindStreamFormat(TStream* Stream) {
    // Detection is a question: a test that fails answers that nothing was recognised.
    try {
        const int64_t start = Stream->GetPosition();
        const int64_t left = Stream->GetSize() - start;
        // Formats of the application's own come first.
        for (auto& row : Registry()) {
            if (row->TryFunction == nullptr) continue;
            Stream->SetPosition(start);
            if (row->TryFunction(Stream)) return row->FileType;
        }
        // The fixed tests look at most at the first 128 bytes: read them once.
        uint8_t head[128] = {};
        Stream->SetPosition(start);
        const int32_t got = left > 0 ? Stream->Read(head, int32_t(std::min<int64_t>(left, sizeof(head)))) : 0;
        Stream->SetPosition(start);
        // Then every test of the table in rank order; a codec's own test starts at the start position
        // and leaves the stream where it ends.
        for (const TPxProbe& p : Probes()) {
            if (p.Signature != nullptr) {
                // MoreThan is compared strictly with the bytes left but loosely with the bytes
                // read, because the buffer stops at 128. The PCX test asks for more than 128
                // bytes, so a strict comparison with got could never succeed.
                if (left > p.Signature->MoreThan && got >= p.Signature->MoreThan && p.Signature->Test(head))
                    return p.Format->FileType;
                continue;
            }
            if (!p.Format->Codec.Try || (p.Format->TryMoreThan >= 0 && left <= p.Format->TryMoreThan))
                continue;
            Stream->SetPosition(start);
            if (p.Format->Codec.Try(Stream)) return p.Format->FileType;
        }
    } catch (...) {
    }
    return 0;
}

// Without Verify the content alone decides. With it the extension must agree: a PNG file named
// "a.jpg" gives ioPNG without Verify and 0 with it, and an extension unknown to the registry gives
// 0 too.
int32_t FindFileFormat(const AnsiString& FileName, bool Verify) {
    int32_t result = 0;
    try {
        TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
        result = FindStreamFormat(&fs);
    } catch (...) {
        return 0;
    }
    if (!Verify || result == 0) return result;
    const AnsiString ext = LowerExt(FileName);
    const TPxFileFormatInfo* row = PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1));
    if (row == nullptr) return 0;
    // Icons and cursors cannot be told apart by content: the extension decides.
    if (result == ioICO || result == ioCUR) return row->FileType;
    return row->FileType == result ? result : 0;
}

bool IsKnownFormat(const AnsiString& FileName) {
    const AnsiString ext = LowerExt(FileName);
    return PxFileFormatGetInfo2(ext.empty() ? ext : ext.substr(1)) != nullptr;
}

// Must be called after the GIF LZW routines are assigned or cleared, as it sets the row's reader
// and writer from them. The codec in the format table is not touched.
void PxUpdateGIFStatus() {
    if (TPxFileFormatInfo* row = PxFileFormatGetInfo(ioGIF)) {
        row->ReadFunction = DefGIF_LZWDECOMPFUNC != nullptr ? &BuiltinRead<ioGIF> : nullptr;
        row->WriteFunction = DefGIF_LZWCOMPFUNC != nullptr ? &BuiltinWrite<ioGIF> : nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Multi-image files

namespace {

// Present is worked out by the caller, which knows which routine it needs. The returned codec
// lives in the format table, so it is valid after this call.
const TPxCodec& MultiImageCodec(int32_t Type, bool Present, const char* What) {
    const TPxCodec* c = PxGetCodec(Type);
    if (c == nullptr || !Present) throw ENotSupportedException(AnsiString(What) + " is not available");
    return *c;
}

template <typename TBody> auto OnFile(const AnsiString& FileName, uint16_t Mode, TBody&& Body) {
    TFileStream fs(FileName, Mode);
    return Body(&fs);
}

} // namespace

int32_t DeleteGifIm(const AnsiString& FileName, int32_t Index) {
    const TPxCodec* c = PxGetCodec(ioGIF);
    const TPxCodec& codec = MultiImageCodec(ioGIF, c != nullptr && c->DeleteImages, "Editing GIF files");
    int32_t kept = 0;
    // The codec check comes first, so a missing codec throws before the file is opened. The edit
    // always returns true, since EditFileAside itself notices when nothing changed.
    EditFileAside(FileName, [&](TStream* S) {
        kept = codec.DeleteImages(S, {Index});
        return true;
    });
    return kept;
}

// A missing codec and an unreadable file both count as 0 images here, while the TIFF and icon
// counts let the exception out.
int32_t EnumGifIm(const AnsiString& FileName) {
    try {
        const TPxCodec* c = PxGetCodec(ioGIF);
        if (c == nullptr || !c->CountImages) return 0;
        return OnFile(FileName, fmOpenRead | fmShareDenyWrite, [&](TStream* S) { return c->CountImages(S); });
    } catch (...) {
        return 0;
    }
}

bool CheckAniGif(const AnsiString& FileName) {
    try {
        const TPxCodec* c = PxGetCodec(ioGIF);
        if (c == nullptr || !c->IsAnimated) return false;
        return OnFile(FileName, fmOpenRead | fmShareDenyWrite, [&](TStream* S) { return c->IsAnimated(S); });
    } catch (...) {
        return false;
    }
}

void EditFileAside(const AnsiString& FileName, const std::function<bool(TStream* Stream)>& Edit) {
    TMemoryStream edited;
    std::vector<uint8_t> before;
    {
        // Opening for writing as well makes a file that cannot be written fail before the edit is
        // run. The block closes the file again before the writer replaces it.
        TFileStream fs(FileName, fmOpenReadWrite);
        edited.LoadFromStream(&fs);
    }
    const auto* bytes = static_cast<const uint8_t*>(edited.GetMemory());
    before.assign(bytes, bytes + edited.GetSize());
    edited.SetPosition(0);
    if (!Edit(&edited)) return;
    // The edit may have resized the stream and moved its memory, so the pointer is fetched again.
    // The comparison covers both lengths, so a result that is merely shorter counts as a change.
    bytes = static_cast<const uint8_t*>(edited.GetMemory());
    if (std::equal(before.begin(), before.end(), bytes, bytes + edited.GetSize())) return;
    TSafeFileWriter out(FileName);
    out.Stream()->WriteBuffer(edited.GetMemory(), edited.GetSize());
    out.Commit();
}

int32_t DeleteTIFFIm(const AnsiString& FileName, int32_t Index) {
    return DeleteTIFFImGroup(FileName, {Index});
}

int32_t DeleteTIFFImGroup(const AnsiString& FileName, const std::vector<int32_t>& Indexes) {
    const TPxCodec* c = PxGetCodec(ioTIFF);
    const TPxCodec& codec = MultiImageCodec(ioTIFF, c != nullptr && c->DeleteImages, "Editing TIFF files");
    int32_t kept = 0;
    // The whole list goes to the codec in one call, so the file is read and replaced at most once.
    EditFileAside(FileName, [&](TStream* S) {
        kept = codec.DeleteImages(S, Indexes);
        return true;
    });
    return kept;
}

int32_t EnumTIFFIm(const AnsiString& FileName) {
    return OnFile(FileName, fmOpenRead | fmShareDenyWrite, [](TStream* S) { return EnumTIFFStream(S); });
}

int32_t EnumTIFFStream(TStream* Stream) {
    const TPxCodec* c = PxGetCodec(ioTIFF);
    return MultiImageCodec(ioTIFF, c != nullptr && c->CountImages, "Reading TIFF files").CountImages(Stream);
}

int32_t EnumICOIm(const AnsiString& FileName) {
    const TPxCodec* c = PxGetCodec(ioICO);
    const TPxCodec& codec = MultiImageCodec(ioICO, c != nullptr && c->CountImages, "Reading icon files");
    return OnFile(FileName, fmOpenRead | fmShareDenyWrite, [&](TStream* S) { return codec.CountImages(S); });
}

// ---------------------------------------------------------------------------------------------------

AnsiString HeaderIdent(const uint8_t* Buf, size_t N) {
    // Reading stops at the first zero or after N bytes. With N one more than the expected text, a
    // match also requires the zero behind it: five bytes of "JFIF" and a zero match "JFIF",
    // "JFIFX" does not.
    size_t k = 0;
    while (k < N && Buf[k] != 0)
        ++k;
    return AnsiString(reinterpret_cast<const char*>(Buf), k);
}

// The result keeps its dot, as in ".tif", which is the form the format table's load and save lists
// use. Registry lookups need the dot removed first.
AnsiString LowerExt(const AnsiString& FileName) {
    return Sysutils::LowerCase(Sysutils::ExtractFileExt(FileName));
}

} // namespace Pximageio
