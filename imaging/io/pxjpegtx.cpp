// The lossless JPEG transforms over libjpeg's coefficient interface (jpeg_read_coefficients,
// jpeg_copy_critical_parameters, jpeg_write_coefficients). The library has no transform module of its
// own to offer; the one below is ours: it asks for the workspace, adjusts the destination's
// parameters, moves the blocks and copies the markers.
//
// The DCT of a mirrored block is the block's DCT with the signs of its odd columns (a left-right
// mirror) or odd rows (an upside-down mirror) changed, and the DCT of a transposed block is the
// transposed DCT: so every transform here is a rearrangement of whole blocks. Blocks can only be
// mirrored within whole iMCUs, since a partial iMCU's blocks would land off the iMCU grid: the
// destination is trimmed to the whole iMCUs, and only a picture smaller than one iMCU keeps its
// partial blocks, which are then moved as the rules below say.
//
// As in the codec, the library's errors jump back to the guarded call (pxjpeg_lib.h): the guarded
// bodies hold no object with a destructor.
#include "imaging/io/pxjpegtx.h"

#include "imaging/io/pxcodecio.h"
#include "imaging/io/pxjpeg_lib.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Pxjpegtx {

using namespace Pxjpeg::Lib;

namespace {

// The transform record of one call.
struct TTransformInfo {
    TPxJpegTransform Transform = jtNone;
    // Drop the partial iMCUs at the edges that the transform cannot move (always so here).
    bool Trim = true;
    bool ForceGrey = false;
    // The cut rectangle in pixels (jtCut); the adjustment makes it lie within the picture.
    int64_t CutX = 0;
    int64_t CutY = 0;
    int64_t CutWidth = 0;
    int64_t CutHeight = 0;
    // Set by the module: the components transformed, and a coefficient array for each (null when the
    // transform works in the source's arrays).
    int NumComponents = 0;
    jvirt_barray_ptr* Workspace = nullptr;
};

JDIMENSION RoundUp(JDIMENSION A, int B) {
    return (A + JDIMENSION(B) - 1) / JDIMENSION(B) * JDIMENSION(B);
}

bool Transposes(TPxJpegTransform T) {
    return T == jtTranspose || T == jtTransverse || T == jtRotate90 || T == jtRotate270;
}

bool KeepsSize(TPxJpegTransform T) {
    return T == jtCut || T == jtVertFlip || T == jtRotate180;
}

// The largest sampling factors of a picture's components (at least 1): an iMCU is H x 8 pixels wide
// and V x 8 high.
struct TFactors {
    int H = 1;
    int V = 1;
};

template <typename TInfo> TFactors MaxFactors(const TInfo* I) {
    TFactors f;
    for (int ci = 0; ci < I->num_components; ++ci) {
        f.H = std::max(f.H, I->comp_info[ci].h_samp_factor);
        f.V = std::max(f.V, I->comp_info[ci].v_samp_factor);
    }
    return f;
}

// ---------------------------------------------------------------------------------------------------
// The module

void jtransform_request_workspace(j_decompress_ptr Src, TTransformInfo& Info) {
    Info.NumComponents = Info.ForceGrey && Src->num_components == 3 && Src->jpeg_color_space == JCS_YCbCr
                             ? 1
                             : Src->num_components;
    Info.Workspace = nullptr;
    const bool same = KeepsSize(Info.Transform);
    if (!same && !Transposes(Info.Transform)) return;
    Info.Workspace = static_cast<jvirt_barray_ptr*>(Src->mem->alloc_small(
        j_common_ptr(Src), JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * size_t(Info.NumComponents)));
    for (int ci = 0; ci < Info.NumComponents; ++ci) {
        const jpeg_component_info& c = Src->comp_info[ci];
        const JDIMENSION w = RoundUp(c.width_in_blocks, c.h_samp_factor);
        const JDIMENSION h = RoundUp(c.height_in_blocks, c.v_samp_factor);
        // Zeroed: the compressor reads the padding rows of its last iMCU row, which nothing writes.
        Info.Workspace[ci] = same ? Src->mem->request_virt_barray(j_common_ptr(Src), JPOOL_IMAGE, TRUE, w, h,
                                                                  JDIMENSION(c.v_samp_factor))
                                  : Src->mem->request_virt_barray(j_common_ptr(Src), JPOOL_IMAGE, TRUE, h, w,
                                                                  JDIMENSION(c.h_samp_factor));
    }
}

void TransposeParameters(j_compress_ptr Dst) {
    std::swap(Dst->image_width, Dst->image_height);
    for (int ci = 0; ci < Dst->num_components; ++ci)
        std::swap(Dst->comp_info[ci].h_samp_factor, Dst->comp_info[ci].v_samp_factor);
    for (JQUANT_TBL* q : Dst->quant_tbl_ptrs) {
        if (q == nullptr) continue;
        for (int i = 0; i < DCTSIZE; ++i)
            for (int j = 0; j < i; ++j)
                std::swap(q->quantval[i * DCTSIZE + j], q->quantval[j * DCTSIZE + i]);
    }
}

void TrimRight(j_compress_ptr Dst) {
    const JDIMENSION unit = JDIMENSION(MaxFactors(Dst).H * DCTSIZE);
    if (const JDIMENSION n = Dst->image_width / unit; n > 0) Dst->image_width = n * unit;
}

void TrimBottom(j_compress_ptr Dst) {
    const JDIMENSION unit = JDIMENSION(MaxFactors(Dst).V * DCTSIZE);
    if (const JDIMENSION n = Dst->image_height / unit; n > 0) Dst->image_height = n * unit;
}

// The cut: the rectangle within the picture, rounded out to whole iMCUs from the one that holds its
// top left corner, without the source's partial iMCUs at the right and bottom edges when the cut
// holds whole ones there; a cut that starts in such a partial iMCU keeps it alone (as a picture
// smaller than one iMCU keeps its partial blocks). A rectangle that holds none of the picture is
// refused (its sizes would come out negative).
void AdjustCut(j_compress_ptr Dst, TTransformInfo& Info) {
    int64_t x = Info.CutX, y = Info.CutY, w = Info.CutWidth, h = Info.CutHeight;
    const int64_t W = Dst->image_width, H = Dst->image_height;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (w <= 0 || h <= 0 || x >= W || y >= H)
        Fail(j_common_ptr(Dst), "the cut rectangle lies outside the picture");
    w = std::min(w, W - x);
    h = std::min(h, H - y);
    const TFactors f = MaxFactors(Dst);
    const int64_t uy = int64_t(f.V) * DCTSIZE, ux = int64_t(f.H) * DCTSIZE;
    // The whole iMCUs from the one holding the cut's start, as many as the cut covers; else the
    // partial one at the edge.
    auto side = [](int64_t At, int64_t Length, int64_t Whole, int64_t Unit) {
        const int64_t n = std::min(Whole / Unit - At / Unit, (At % Unit + Length + Unit - 1) / Unit);
        return n > 0 ? n * Unit : Whole - At / Unit * Unit;
    };
    Dst->image_height = JDIMENSION(side(y, h, H, uy));
    Dst->image_width = JDIMENSION(side(x, w, W, ux));
    Info.CutX = x;
    Info.CutY = y;
    Info.CutWidth = w;
    Info.CutHeight = h;
}

jvirt_barray_ptr* jtransform_adjust_parameters(j_decompress_ptr Src, j_compress_ptr Dst,
                                               jvirt_barray_ptr* SrcArrays, TTransformInfo& Info) {
    if (Info.ForceGrey) {
        const bool colour = Dst->jpeg_color_space == JCS_YCbCr && Dst->num_components == 3;
        const bool grey = Dst->jpeg_color_space == JCS_GRAYSCALE && Dst->num_components == 1;
        if (!colour && !grey) ERREXIT(Dst, JERR_CONVERSION_NOTIMPL);
        // The luminance's blocks become the grey picture's: they must cover the picture one to one,
        // which they do unless the luminance itself is subsampled.
        const TFactors f = MaxFactors(Src);
        if (Src->comp_info[0].h_samp_factor != f.H || Src->comp_info[0].v_samp_factor != f.V)
            Fail(j_common_ptr(Dst), "the luminance is subsampled: the picture cannot be made grey");
        const int table = Dst->comp_info[0].quant_tbl_no;
        jpeg_set_colorspace(Dst, JCS_GRAYSCALE);
        Dst->comp_info[0].quant_tbl_no = table;
    }
    switch (Info.Transform) {
    case jtNone:
        break;
    case jtCut:
        AdjustCut(Dst, Info);
        break;
    case jtHorizFlip:
        TrimRight(Dst);
        break;
    case jtVertFlip:
        TrimBottom(Dst);
        break;
    case jtTranspose:
        TransposeParameters(Dst);
        break;
    case jtTransverse:
        TransposeParameters(Dst);
        TrimRight(Dst);
        TrimBottom(Dst);
        break;
    case jtRotate90:
        TransposeParameters(Dst);
        TrimRight(Dst);
        break;
    case jtRotate180:
        TrimRight(Dst);
        TrimBottom(Dst);
        break;
    case jtRotate270:
        TransposeParameters(Dst);
        TrimBottom(Dst);
        break;
    }
    return Info.Workspace != nullptr ? Info.Workspace : SrcArrays;
}

// One row of blocks of a coefficient array. Every array is held in memory whole (the library has no
// backing store here), so the row stays where it is while other rows are reached.
JBLOCKROW RowOf(j_decompress_ptr Src, jvirt_barray_ptr Array, JDIMENSION Row, bool Writable) {
    return Src->mem->access_virt_barray(j_common_ptr(Src), Array, Row, 1, Writable ? TRUE : FALSE)[0];
}

// Copies a block, transposed or not, changing the signs of its odd columns (MirrorH) and odd rows
// (MirrorV) as the destination block counts them.
void MoveBlock(const JCOEF* From, JCOEF* To, bool Transpose, bool MirrorH, bool MirrorV) {
    for (int v = 0; v < DCTSIZE; ++v)
        for (int u = 0; u < DCTSIZE; ++u) {
            const JCOEF c = Transpose ? From[u * DCTSIZE + v] : From[v * DCTSIZE + u];
            const bool negate = (MirrorH && (u & 1) != 0) != (MirrorV && (v & 1) != 0);
            To[v * DCTSIZE + u] = negate ? JCOEF(-c) : c;
        }
}

// Where a destination block comes from.
struct TFrom {
    JDIMENSION Row;
    JDIMENSION Col;
    bool MirrorH;
    bool MirrorV;
};

// Fills the destination's blocks of one component, row after row (the workspace is written in order),
// each from the source block Map names.
template <typename TMap>
void FillComponent(j_decompress_ptr Src, jvirt_barray_ptr From, jvirt_barray_ptr To, JDIMENSION Rows,
                   JDIMENSION Cols, bool Transpose, TMap&& Map) {
    for (JDIMENSION r = 0; r < Rows; ++r) {
        JBLOCKROW out = RowOf(Src, To, r, true);
        for (JDIMENSION c = 0; c < Cols; ++c) {
            const TFrom f = Map(r, c);
            MoveBlock(RowOf(Src, From, f.Row, false)[f.Col], out[c], Transpose, f.MirrorH, f.MirrorV);
        }
    }
}

// The left-right mirror in place, within the whole iMCU columns.
void FlipInPlace(j_decompress_ptr Src, jvirt_barray_ptr Array, JDIMENSION Rows, JDIMENSION Whole) {
    JBLOCK swap;
    for (JDIMENSION r = 0; r < Rows; ++r) {
        JBLOCKROW row = RowOf(Src, Array, r, true);
        for (JDIMENSION k = 0; k < Whole / 2; ++k) {
            MoveBlock(row[k], swap, false, true, false);
            MoveBlock(row[Whole - 1 - k], row[k], false, true, false);
            std::memcpy(row[Whole - 1 - k], swap, sizeof(JBLOCK));
        }
        if (Whole % 2 != 0) {
            MoveBlock(row[Whole / 2], swap, false, true, false);
            std::memcpy(row[Whole / 2], swap, sizeof(JBLOCK));
        }
    }
}

void jtransform_execute_transformation(j_decompress_ptr Src, j_compress_ptr Dst, jvirt_barray_ptr* SrcArrays,
                                       const TTransformInfo& Info) {
    const TFactors f = MaxFactors(Dst);
    const TPxJpegTransform t = Info.Transform;
    for (int ci = 0; ci < Info.NumComponents; ++ci) {
        const jpeg_component_info& d = Dst->comp_info[ci];
        const JDIMENSION rows = d.height_in_blocks, cols = d.width_in_blocks;
        // The blocks of the whole iMCU columns and rows of the destination.
        const JDIMENSION wholeCols =
            Dst->image_width / JDIMENSION(f.H * DCTSIZE) * JDIMENSION(d.h_samp_factor);
        const JDIMENSION wholeRows =
            Dst->image_height / JDIMENSION(f.V * DCTSIZE) * JDIMENSION(d.v_samp_factor);
        auto mirrorCol = [&](JDIMENSION c) { return c < wholeCols ? wholeCols - 1 - c : c; };
        auto mirrorRow = [&](JDIMENSION r) { return r < wholeRows ? wholeRows - 1 - r : r; };
        jvirt_barray_ptr from = SrcArrays[ci];
        jvirt_barray_ptr to = Info.Workspace != nullptr ? Info.Workspace[ci] : nullptr;
        switch (t) {
        case jtNone:
            break;
        case jtCut: {
            const JDIMENSION x0 = JDIMENSION(Info.CutX / (f.H * DCTSIZE)) * JDIMENSION(d.h_samp_factor);
            const JDIMENSION y0 = JDIMENSION(Info.CutY / (f.V * DCTSIZE)) * JDIMENSION(d.v_samp_factor);
            FillComponent(Src, from, to, rows, cols, false, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{r + y0, c + x0, false, false};
            });
            break;
        }
        case jtHorizFlip:
            FlipInPlace(Src, from, rows, wholeCols);
            break;
        case jtVertFlip:
            FillComponent(Src, from, to, rows, cols, false, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{mirrorRow(r), c, false, r < wholeRows};
            });
            break;
        case jtRotate180:
            FillComponent(Src, from, to, rows, cols, false, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{mirrorRow(r), mirrorCol(c), c < wholeCols, r < wholeRows};
            });
            break;
        case jtTranspose:
            FillComponent(Src, from, to, rows, cols, true, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{c, r, false, false};
            });
            break;
        case jtRotate90:
            FillComponent(Src, from, to, rows, cols, true, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{mirrorCol(c), r, c < wholeCols, false};
            });
            break;
        case jtRotate270:
            FillComponent(Src, from, to, rows, cols, true, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{c, mirrorRow(r), false, r < wholeRows};
            });
            break;
        case jtTransverse:
            FillComponent(Src, from, to, rows, cols, true, [&](JDIMENSION r, JDIMENSION c) {
                return TFrom{mirrorCol(c), mirrorRow(r), c < wholeCols, r < wholeRows};
            });
            break;
        }
    }
}

void jcopy_markers_setup(j_decompress_ptr Src, TPxJpegCopyMarkers Option) {
    if (Option == jcCopyNone) return;
    jpeg_save_markers(Src, JPEG_COM, 0xFFFF);
    if (Option != jcCopyAll) return;
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(Src, JPEG_APP0 + m, 0xFFFF);
}

bool Begins(const jpeg_marker_struct& M, const char (&Id)[6], size_t Length) {
    return M.data_length >= 5 && std::memcmp(M.data, Id, Length) == 0;
}

// Every saved marker in source order, but a JFIF or Adobe header the destination writes itself.
void jcopy_markers_execute(j_decompress_ptr Src, j_compress_ptr Dst) {
    for (jpeg_saved_marker_ptr m = Src->marker_list; m != nullptr; m = m->next) {
        if (Dst->write_JFIF_header && m->marker == JPEG_APP0 && Begins(*m, "JFIF\0", 5)) continue;
        if (Dst->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && Begins(*m, "Adobe", 5)) continue;
        jpeg_write_marker(Dst, m->marker, m->data, m->data_length);
    }
}

// ---------------------------------------------------------------------------------------------------
// The call

struct TTransformState {
    jpeg_decompress_struct Src;
    jpeg_compress_struct Dst;
    TErrorMgr Err;
    TSource In;
    TDestination Out;
    TMonitor Monitor;
    bool SrcCreated = false;
    bool DstCreated = false;
    TTransformInfo Info;
    TPxJpegCopyMarkers CopyMarkers = jcCopyNone;
    int64_t StreamBytes = 0;
    jvirt_barray_ptr* SrcArrays = nullptr;
};

void Create(TTransformState* S) {
    S->Src.err = &S->Err.Pub;
    jpeg_create_decompress(&S->Src);
    S->SrcCreated = true;
    S->Dst.err = &S->Err.Pub;
    jpeg_create_compress(&S->Dst);
    S->DstCreated = true;
}

void ReadSource(TTransformState* S) {
    jcopy_markers_setup(&S->Src, S->CopyMarkers);
    jpeg_read_header(&S->Src, TRUE);
    if (!SizeAcceptable(uint64_t(S->Src.image_width) * S->Src.image_height, S->StreamBytes))
        Fail(j_common_ptr(&S->Src), "the picture is larger than the file's data can hold");
    jtransform_request_workspace(&S->Src, S->Info);
    S->In.InPicture = true;
    S->SrcArrays = jpeg_read_coefficients(&S->Src);
    S->In.InPicture = false;
}

void WriteDestination(TTransformState* S) {
    jpeg_copy_critical_parameters(&S->Src, &S->Dst);
    jvirt_barray_ptr* arrays = jtransform_adjust_parameters(&S->Src, &S->Dst, S->SrcArrays, S->Info);
    jpeg_write_coefficients(&S->Dst, arrays);
    jcopy_markers_execute(&S->Src, &S->Dst);
    jtransform_execute_transformation(&S->Src, &S->Dst, S->SrcArrays, S->Info);
    jpeg_finish_compress(&S->Dst);
}

void FinishSource(TTransformState* S) {
    jpeg_finish_decompress(&S->Src);
}

// Destroys the library structures on every way out.
struct TStateGuard {
    TTransformState& S;
    ~TStateGuard() {
        if (S.DstCreated) jpeg_destroy_compress(&S.Dst);
        if (S.SrcCreated) jpeg_destroy_decompress(&S.Src);
    }
};

void Run(TStream* Source, TStream* Dest, TProgressRec& Progress, std::atomic<bool>& Abort,
         TTransformInfo Info, TPxJpegCopyMarkers CopyMarkers) {
    const int32_t at = Pxjpeg::JpegTryStream(Source);
    if (at < 0) {
        Progress.SetAborting("JPEG: no JPEG data found");
        return;
    }
    if (Abort.load()) return;
    Source->SetPosition(at);
    auto s = std::make_unique<TTransformState>();
    s->StreamBytes = Source->GetSize() > 0 ? Classes::BytesLeft(Source) : 0;
    s->Info = Info;
    s->CopyMarkers = CopyMarkers;
    InitErrorMgr(s->Err, &Abort);
    std::vector<JOCTET> inBuffer(IOBufferSize), outBuffer(IOBufferSize);
    s->In.Buffer = inBuffer.data();
    s->Out.Buffer = outBuffer.data();
    s->Out.Stream = Dest;
    s->Out.Abort = &Abort;
    s->Monitor.Pub.progress_monitor = OnProgressMonitor;
    s->Monitor.Stop = &Abort;
    TStateGuard guard{*s};

    // A library error or a limit met is a failure with its reason; a stop asked for is not.
    auto fail = [&](const char* Why) {
        if (s->Err.Stopped)
            Progress.SetAborting();
        else
            Progress.SetAborting(AnsiString("JPEG: ") + (Why != nullptr ? Why : s->Err.Text));
    };
    auto run = [&]() -> void {
        if (!Guarded(s->Err, Create, s.get())) return fail(nullptr);
        s->Src.mem->max_memory_to_use = Pxjpeg::MaxLibraryMemory;
        s->Dst.mem->max_memory_to_use = Pxjpeg::MaxLibraryMemory;
        s->Src.progress = &s->Monitor.Pub;
        SetSource(&s->Src, s->In, Source);
        SetDestination(&s->Dst, s->Out);
        if (!Guarded(s->Err, ReadSource, s.get())) return fail(nullptr);
        // Nothing is written of a picture whose data ends early.
        if (s->In.EndInPicture) return fail("the file ends before the picture does");
        if (!Guarded(s->Err, WriteDestination, s.get())) return fail(nullptr);
        // What follows the picture cannot make a finished transform fail.
        s->Err.Abort = nullptr;
        s->Monitor.Stop = nullptr;
        Guarded(s->Err, FinishSource, s.get());
    };
    run();
    if (s->Out.ShortWrite) Progress.SetAborting("JPEG: the file could not be written completely");
    for (const std::exception_ptr& e : {s->In.Error, s->Out.Error})
        if (e) Progress.SetAborting("JPEG: " + Pxcodecio::MessageOf(e, "unknown exception"));
}

} // namespace

void PxJpegLosslessTransform(TStream* Source, TStream* Dest, TProgressRec& Progress,
                             TPxJpegTransform Transform, bool ForceGrey, TPxJpegCopyMarkers CopyMarkers,
                             const TRect& CutRect) {
    // A record without a flag still learns of a failure.
    std::atomic<bool> localAbort{false};
    std::atomic<bool>& abort = Progress.Aborting != nullptr ? *Progress.Aborting : localAbort;
    TTransformInfo info;
    info.Transform = Transform;
    info.Trim = true;
    info.ForceGrey = ForceGrey;
    info.CutX = CutRect.Left;
    info.CutY = CutRect.Top;
    info.CutWidth = int64_t(CutRect.Right) - CutRect.Left + 1;
    info.CutHeight = int64_t(CutRect.Bottom) - CutRect.Top + 1;
    try {
        Run(Source, Dest, Progress, abort, info, CopyMarkers);
    } catch (...) {
        Progress.SetAborting("JPEG: " + Pxcodecio::MessageOf(std::current_exception(), "unknown exception"));
    }
}

} // namespace Pxjpegtx
