// The pixel store and the undo snapshots when memory runs out: a resize, a copy, a resample, a rotation
// and an undo that fail leave the picture (and its alpha channel) as it was, a file copy that cannot map
// its views says so, the memory the process may still take includes its own address-space limit, and a full
// undo stack copies its next snapshot into the memory of the one it gives up. Memory is made to run out in a
// child process whose address space is capped a few megabytes above what it maps.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pxutils.h"

#include "pxcore_fixtures.h"
#include "pxlimits.h"
#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

namespace pxutils_failures_test {

namespace {

using Pxlimits::MB;
using Pxlimits::TChildChecks;

// A W x H px24RGB picture of the test pattern with an alpha channel of its own pattern, written row by
// row (the large ones would take long pixel by pixel).
void PatternWithAlpha(TPxBitmap& B, int32_t W, int32_t H, bool Alpha = true) {
    B.Allocate(W, H, px24RGB);
    TPxBitmap* alpha = Alpha ? B.GetAlphaChannel() : nullptr;
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < W; ++x)
            row[x] = PatternPixel(x, y);
        if (alpha == nullptr) continue;
        auto* a = static_cast<uint8_t*>(alpha->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x)
            a[x] = uint8_t(x * 11 + y);
    }
}

bool SamePicture(TPxBitmap& A, TPxBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() ||
        A.GetPixelFormat() != B.GetPixelFormat() || A.GetHasAlphaChannel() != B.GetHasAlphaChannel())
        return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x)
            if (A.GetPixels(x, y) != B.GetPixels(x, y) ||
                (A.GetHasAlphaChannel() && A.GetAlpha(x, y) != B.GetAlpha(x, y)))
                return false;
    return true;
}

// Runs Op, which must raise EOutOfMemory, and checks that B is then what Before holds.
int RefusedAndUnchanged(TPxBitmap& B, TPxBitmap& Before, const std::function<void()>& Op) {
    TChildChecks checks;
    bool refused = false;
    try {
        Op();
    } catch (const EOutOfMemory&) {
        refused = true;
    }
    checks.Check(refused, "EOutOfMemory raised");
    B.CheckIntegrity();
    checks.Check(SamePicture(B, Before), "the picture and its alpha channel are as they were");
    return checks.Result();
}

// The new canvas holds the old picture at the place the alignments give (cut where it shrinks) and the
// fill elsewhere; the alpha channel likewise with its own fill. Every alignment, growing and shrinking
// each way, in three formats.
TEST(PxResize, PlacesTheOldPictureByTheAlignments) {
    struct TSize {
        int32_t W, H;
    };
    for (TPxPixelFormat format : {px24RGB, px8g, px1g})
        for (TSize size : {TSize{13, 9}, TSize{6, 4}, TSize{13, 4}, TSize{6, 9}, TSize{10, 7}, TSize{1, 1}})
            for (int32_t h = pxhLeft; h <= pxhRight; ++h)
                for (int32_t v = pxvTop; v <= pxvBottom; ++v) {
                    TPxBitmap b;
                    b.Allocate(10, 7, format);
                    for (int32_t y = 0; y < 7; ++y)
                        for (int32_t x = 0; x < 10; ++x) {
                            if (format == px24RGB) b.SetPixels_ie24RGB(x, y, PatternPixel(x, y));
                            if (format == px8g) b.SetPixels_ie8(x, y, uint8_t(10 + x * 7 + y));
                            if (format == px1g) b.SetPixels_ie1g(x, y, (x + y) % 3 == 0);
                            b.SetAlpha(x, y, uint8_t(100 + x + 10 * y));
                        }
                    TPxBitmap old;
                    old.Assign(&b);
                    const int32_t fill = format == px24RGB ? 0x204060 : (format == px8g ? 77 : 1);
                    b.Resize(size.W, size.H, fill, 9, TPxHAlign(h), TPxVAlign(v));
                    b.CheckIntegrity();
                    auto place = [](int32_t Old, int32_t New, int32_t A) {
                        return A == 1 ? (New - Old) / 2 : (A == 2 ? New - Old : 0);
                    };
                    const int32_t ox = place(10, size.W, h), oy = place(7, size.H, v);
                    const TRGB filled = format == px24RGB
                                            ? Rgb(0x60, 0x40, 0x20)
                                            : (format == px8g ? Rgb(77, 77, 77) : Rgb(255, 255, 255));
                    ASSERT_EQ(b.GetWidth(), size.W);
                    ASSERT_EQ(b.GetHeight(), size.H);
                    ASSERT_EQ(b.GetAlphaChannel()->GetWidth(), size.W);
                    for (int32_t y = 0; y < size.H; ++y)
                        for (int32_t x = 0; x < size.W; ++x) {
                            const int32_t sx = x - ox, sy = y - oy;
                            const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 7;
                            ASSERT_EQ(b.GetPixels(x, y), inside ? old.GetPixels(sx, sy) : filled)
                                << int(format) << " " << size.W << "x" << size.H << " align " << h << "," << v
                                << " at " << x << "," << y;
                            ASSERT_EQ(b.GetAlpha(x, y), inside ? old.GetAlpha(sx, sy) : 9);
                        }
                }
}

// Growing a picture to a size the pixel store holds no more is refused before anything changes;
// running out of memory half-way (the alpha channel fits, the picture does not) leaves both as they
// were, where the old order resized the alpha channel first and left it larger than the picture.
TEST(PxResize, AFailedResizeLeavesPictureAndAlphaChannelAlone) {
    TPxBitmap b, before;
    PatternWithAlpha(b, 20, 20);
    before.Assign(&b);
    EXPECT_TRUE(Pxlimits::RunCapped(100 * MB, Pxlimits::CpuGuardSeconds, [&] {
        return RefusedAndUnchanged(b, before, [&] { b.Resize(16777236, 20, 0, 0, pxhCenter, pxvCenter); }) |
               RefusedAndUnchanged(b, before, [&] { b.Resize(20, INT32_MAX, 0, 0, pxhLeft, pxvTop); });
    }));
    if (!Pxlimits::AddressCapWorks) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    // 4000 x 4000: the alpha channel needs 16 MB, the picture 48 MB; 40 MB are left.
    auto resize = [&] {
        return RefusedAndUnchanged(b, before, [&] { b.Resize(4000, 4000, 0, 0, pxhCenter, pxvCenter); });
    };
    PX_EXPECT_IN_FRESH_PROCESS(40 * MB, Pxlimits::CpuGuardSeconds, resize);
}

// Runs Op on a processing component's 400 x 300 picture (24-bit or 1-bit) with an alpha channel, with
// the address space capped Extra bytes above what the process maps once the picture is made. Either Op
// runs out of memory (the pixel store's EOutOfMemory, or std::bad_alloc for a working buffer) and the
// picture and its alpha channel are as they were, or it completes and the alpha channel has the
// picture's new size.
int WholeOrNotAtAll(TPxPixelFormat Format, uint64_t Extra, const std::function<void(TPxImageProc&)>& Op) {
    // Blocks of a picture's size come straight from the system, so that the cap counts them all.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    TChildChecks checks;
    TTempFolder folder;
    TPxImageProc p(nullptr);
    p.SetAutoUndo(false);
    TPxBitmap picture, before;
    PatternWithAlpha(picture, 400, 300);
    if (Format == px1g) {
        TPxBitmap alpha;
        alpha.Assign(picture.GetAlphaChannel());
        picture.Allocate(400, 300, px1g);
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 400; ++x)
                picture.SetPixels_ie1g(x, y, (x / 3 + y / 5) % 2 == 0);
        picture.GetAlphaChannel()->Assign(&alpha);
    }
    before.Assign(&picture);
    p.SetAttachedPxBitmap(&picture);
    Pxlimits::CapAddressSpace(Extra);
    bool refused = false;
    try {
        Op(p);
    } catch (const EOutOfMemory&) {
        refused = true;
    } catch (const std::bad_alloc&) {
        // A working buffer of the operation's own.
        refused = true;
    }
    picture.CheckIntegrity();
    if (refused) {
        checks.Check(SamePicture(picture, before),
                     "refused: the picture and its alpha channel are as they were");
    } else {
        TPxBitmap* alpha = picture.GetHasAlphaChannel() ? picture.GetAlphaChannel() : nullptr;
        checks.Check(picture.GetWidth() != 400, "completed: the picture has its new size");
        checks.Check(alpha != nullptr && alpha->GetWidth() == picture.GetWidth() &&
                         alpha->GetHeight() == picture.GetHeight(),
                     "completed: the alpha channel has the picture's size");
    }
    return checks.Result();
}

// A resample or a rotation of the working picture makes the new picture and its new alpha channel
// before either replaces the old: wherever memory runs out (for the picture, or for the alpha channel
// after the picture was made) the picture and its alpha channel stay as they were; with the memory
// there they change together. The cap is raised in 16 steps from nothing to what the operation needs,
// so that memory runs out at each of its allocations in turn; a 1-bit picture is small beside its
// alpha channel, so that there the alpha channel is what runs out.
TEST(PxImageProcFailures, ResampleAndRotateChangeThePictureWholeOrNotAtAll) {
    if (!Pxlimits::AddressCapWorks) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    struct TCase {
        const char* Name;
        TPxPixelFormat Format;
        uint64_t Step;
        std::function<void(TPxImageProc&)> Op;
    };
    const TCase cases[] = {
        {"filtered resample", px24RGB, MB / 2, [](TPxImageProc& P) { P.Resample(1200, 900, rfTriangle); }},
        {"stretch", px24RGB, MB / 2, [](TPxImageProc& P) { P.Resample(1200, 900, rfNone); }},
        {"1-bit stretch", px1g, MB / 8, [](TPxImageProc& P) { P.Resample(1200, 900, rfNone); }},
        {"interpolating rotation", px24RGB, MB / 16,
         [](TPxImageProc& P) { P.Rotate(30, true, pxrBilinear); }},
        {"rotation by shears", px24RGB, MB / 4, [](TPxImageProc& P) { P.Rotate(-20, false, pxrFast); }},
        {"1-bit rotation", px1g, MB / 16, [](TPxImageProc& P) { P.Rotate(30, false, pxrFast); }},
    };
    for (const TCase& c : cases)
        for (uint64_t extra = 0; extra <= 16 * c.Step; extra += c.Step) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(extra / 1024) + " KB");
            auto run = [&] { return WholeOrNotAtAll(c.Format, extra, c.Op); };
            PX_EXPECT_IN_FRESH_PROCESS(1024 * MB, Pxlimits::CpuGuardSeconds, run);
        }
}

// An undo whose snapshot cannot be copied back for want of memory keeps the picture there is (it used
// to give up the picture first and leave 0 x 0); so does a copy between two pictures.
TEST(PxUndo, AnUndoThatRunsOutOfMemoryKeepsThePicture) {
    if (!Pxlimits::AddressCapWorks) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    TPxImageProc p(nullptr);
    TPxBitmap picture;
    PatternWithAlpha(picture, 2000, 1500);
    p.SetAttachedPxBitmap(&picture);
    p.SaveUndo(pxuImage);
    p.Resample(100, 75, rfTriangle);
    TPxBitmap now;
    now.Assign(&picture);
    auto undo = [&] { return RefusedAndUnchanged(picture, now, [&] { p.Undo(); }); };
    PX_EXPECT_IN_FRESH_PROCESS(4 * MB, Pxlimits::CpuGuardSeconds, undo);
    TPxBitmap big;
    PatternWithAlpha(big, 2000, 2000);
    auto copy = [&] { return RefusedAndUnchanged(picture, now, [&] { picture.Assign(&big); }); };
    PX_EXPECT_IN_FRESH_PROCESS(4 * MB, Pxlimits::CpuGuardSeconds, copy);
    // With the memory there, the undo brings the snapshot back.
    p.Undo();
    EXPECT_EQ(picture.GetWidth(), 2000);
    EXPECT_EQ(picture.GetPixels(1999, 1499), PatternPixel(1999, 1499));
}

// A copy between two temporary files whose views cannot be mapped raises, as a row that cannot be
// mapped does, instead of returning as if it had copied.
TEST(PxMemoryMapped, ACopyThatCannotMapAViewRaises) {
    TTempFolder folder;
    TPxMemoryMapped big, small;
    ASSERT_TRUE(big.AllocateFile("", 2 * 65536, 0));
    ASSERT_TRUE(small.AllocateFile("", 65536, 0));
    EXPECT_THROW(big.CopyTo(&small, 0, 0, 2 * 65536), EOutOfMemory); // beyond the target's end
    EXPECT_THROW(small.CopyTo(&big, 0, 0, 2 * 65536), EOutOfMemory); // beyond the source's end
    EXPECT_EQ(small.GetViewCount(), 0u);
    EXPECT_EQ(big.GetViewCount(), 0u);
    if (!Pxlimits::AddressCapWorks) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    // Two pictures kept in files, the one copied into the other where no view can be mapped: the copy
    // fails and the target keeps its picture, rather than taking a copy that was never made.
    auto filesCopy = [] {
        TTempFolder files;
        TMemoryLimitOverride limit(1 * MB);
        TPxBitmap source, target, before;
        PatternWithAlpha(source, 1000, 1000, false);
        PatternWithAlpha(target, 8, 8);
        before.Assign(&target);
        TChildChecks checks;
        checks.Check(source.GetLocation() == pxFile, "the source is kept in a file");
        Pxlimits::CapAddressSpace(512 * 1024);
        return checks.Result() | RefusedAndUnchanged(target, before, [&] { target.AssignImage(&source); });
    };
    PX_EXPECT_IN_FRESH_PROCESS(256 * MB, Pxlimits::CpuGuardSeconds, filesCopy);
}

// The memory the process may still take is held to what its address-space limit (ulimit -v) leaves,
// so that a snapshot larger than half of that goes to a file even when the machine has memory to spare.
TEST(PxMemoryLimit, TheProcessAddressSpaceLimitCounts) {
    if (!Pxlimits::AddressCapWorks) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    auto snapshot = [] {
        TChildChecks checks;
        TTempFolder folder;
        TPxImageProc p(nullptr);
        PatternWithAlpha(*p.GetPxBitmap(), 3000, 4500, false); // 40.5 MB
        Pxlimits::CapAddressSpace(64 * MB);
        const uint32_t free = Pxutils::PxGetFreeMemory();
        checks.Check(free > 0 && free <= 64 * MB, "free memory within the process's limit");
        TPxBitmap fresh;
        checks.Check(fresh.GetMemoryLimit() <= 32 * MB, "a new bitmap's memory limit is half of it");
        p.SaveUndo(pxuImage);
        checks.Check(folder.OpenPxImageFiles().size() == 1, "the snapshot is kept in a file");
        p.GetPxBitmap()->FillRect(0, 0, 99, 99, 0);
        p.Undo();
        checks.Check(p.GetPxBitmap()->GetPixels(5, 5) == PatternPixel(5, 5), "the undo brings it back");
        return checks.Result();
    };
    PX_EXPECT_IN_FRESH_PROCESS(1024 * MB, Pxlimits::CpuGuardSeconds, snapshot);
}

// With the undo stack full, the next snapshot of a picture of the same size and format is copied into
// the memory of the snapshot it replaces: no new pages are touched (a new block would fault in every
// page of the picture's size), and the snapshot holds the new picture.
TEST(PxUndo, AFullStackReusesTheSnapshotItGivesUp) {
    auto reuse = [] {
        TChildChecks checks;
        // Blocks of this size come straight from the system, so that a new one starts untouched.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        TPxImageProc p(nullptr);
        p.SetUndoLocation(pxMemory);
        TPxBitmap& b = *p.GetPxBitmap();
        PatternWithAlpha(b, 2000, 1500); // 9 MB, 2200 pages
        p.SaveUndo(pxuImage);
        b.FillRect(0, 0, 9, 9, 0x0000FF);
        b.SetAlpha(3, 3, 1);
        struct rusage before {
        }, after{};
        getrusage(RUSAGE_SELF, &before);
        p.SaveUndo(pxuImage);
        getrusage(RUSAGE_SELF, &after);
        const long faults = after.ru_minflt - before.ru_minflt;
        checks.Check(faults < 200, "the snapshot took " + std::to_string(faults) + " new pages");
        checks.Check(p.GetUndoCount() == 1, "one snapshot");
        b.FillRect(0, 0, 1999, 1499, 0);
        b.SetAlpha(3, 3, 200);
        p.Undo();
        checks.Check(b.GetPixels(5, 5) == Rgb(255, 0, 0) && b.GetPixels(10, 10) == PatternPixel(10, 10),
                     "the newer snapshot's pixels");
        checks.Check(b.GetAlpha(3, 3) == 1 && b.GetAlpha(20, 3) == uint8_t(20 * 11 + 3), "its alpha channel");
        // A picture of another size takes a snapshot of its own.
        p.SetAutoUndo(false);
        p.Resample(1000, 700, rfNone);
        p.SaveUndo(pxuImage);
        b.FillRect(0, 0, 9, 9, 0x00FF00);
        p.Undo();
        checks.Check(b.GetWidth() == 1000 && b.GetHeight() == 700 &&
                         b.GetPixels(5, 5) == PatternPixel(10, 10),
                     "a snapshot of the new size");
        return checks.Result();
    };
    PX_EXPECT_IN_FRESH_PROCESS(1024 * MB, Pxlimits::CpuGuardSeconds, reuse);
}

} // namespace
} // namespace pxutils_failures_test
