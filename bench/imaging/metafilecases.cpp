// Writes the metafiles whose drawing is measured and draws files through the I/O component in one
// process (a measurement tool for the figures of the closing notes: pxconvert converts one file, under
// /usr/bin/time -v for its time; "play" draws many in one process, for the peak memory of a long run).
//
//   metafilecases write DIR     the cases at 2800 x 2800 pixels, the flood fill and clip cases (at their
//                               own sizes, up to 2800 pixels), the files of one record of many parts,
//                               the files of work handed past the drawing layer's count (bitmaps
//                               decoded inside records, clip paths, region fills and frames, letters in
//                               many sizes), and DIR/heights/h000.emf … h199.emf,
//                               about 700 bytes each, a line of text in a font height of its own
//   metafilecases corpus DIR    the flood fill and clip cases, region records filling squares with
//                               pattern brushes and rectangles with pattern brushes selected in turn, on
//                               pictures of 64 pixels, as the metafile fuzz target's corpus keeps them
//                               (tests/data/fuzz/metafile_loadfrombytes_fuzz)
//   metafilecases fullcorpus DIR
//                               small versions of the clip, many-part and handed-work cases on pictures
//                               of 2800 pixels, as the full-size fuzz target's corpus keeps them
//                               (tests/data/fuzz/metafile_drawfull_fuzz)
//   metafilecases large DIR     the files of records as large as a file may be (64 MB each), at 2800
//                               pixels
//   metafilecases play FILE...  imports each file at its own size; prints the drawing layer's steps
//                               and glyph pixels each took, and how many drew whole
#include "bench/platform/metafile_cases.h"
#include "imaging/io/pximageio.h"
#include "platform/gui/gdiwork.h"
#include "tests/platform/gui/metafile_clipcases.h"
#include "tests/platform/gui/metafile_costcases.h"
#include "tests/platform/gui/metafile_scancases.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir / "heights");
        for (const Mfcases::TCase& c : Mfcases::Cases(2800))
            Mftest::WriteFile((dir / (c.Name + ".emf")).string(), c.Bytes);
        for (const Mfclip::TCase& c : Mfclip::Cases(2800))
            Mftest::WriteFile((dir / (c.Name + ".emf")).string(), c.Bytes);
        for (const Mfscan::TCase& c : Mfscan::Cases(2800))
            Mftest::WriteFile((dir / (c.Name + (c.Wmf ? ".wmf" : ".emf"))).string(), c.Bytes);
        for (const Mfcost::TCase& c : Mfcost::Cases(2800))
            Mftest::WriteFile((dir / (c.Name + (c.Wmf ? ".wmf" : ".emf"))).string(), c.Bytes);
        for (int i = 0; i < 200; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "h%03d.emf", i);
            Mftest::WriteFile((dir / "heights" / name).string(), Mfcases::TextOfHeight(20 + 3 * i));
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "corpus") == 0) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        const std::pair<const char*, std::vector<uint8_t>> files[] = {
            {"emf_floodfills.emf", Mfclip::FloodFills(64, 3)},
            {"emf_floodfill_grid.emf", Mfclip::GridFloodFill(64)},
            {"emf_clip_stripes_xor.emf", Mfclip::StripesXorPixel(64, 32)},
            {"emf_clip_checker.emf", Mfclip::CheckerEllipses(64, 3)},
            {"emf_clip_zigzag.emf", Mfclip::ZigzagClipEllipse(64, 200)},
            {"emf_clip_saved.emf", Mfclip::SavedOffsetClips(64, 16, 40)},
            {"emf_clip_moved_pixels.emf", Mfclip::MovedClipPixels(64, 16, 200)},
            {"emf_clip_saved_cuts.emf", Mfclip::SavedCutClips(64, 16, 60)},
            {"emf_floodfills_grid.emf", Mfclip::GridFloodFills(64, 30)},
            {"emf_clip_circle_path.emf", Mfclip::CircleClipEllipse(64, 500)},
            {"emf_regionbrush_fills.emf",
             Mfcost::PatternSquares(64, 48, Mfcost::BandRleDib(100, 80, 7), 30, Mfcost::EMR_FILLRGN)},
            {"emf_regionbrush_frames.emf",
             Mfcost::PatternSquares(64, 48, Mfcost::TextureDib(41, 29), 30, Mfcost::EMR_FRAMERGN)},
            {"emf_patternbrushes_rectangles.emf",
             Mfcost::PatternSquares(64, 48, {Mfcost::TextureDib(41, 29), Mfcost::BandRleDib(7, 5, 3)}, 30,
                                    Mfcost::EMR_RECTANGLE)},
            {"emf_patternbrush_origins.emf",
             Mfcost::PatternSquares(64, 48, {Mfcost::TextureDib(64, 48)}, 30, Mfcost::EMR_FILLRGN, true)},
        };
        for (const auto& [name, bytes] : files)
            Mftest::WriteFile((dir / name).string(), bytes);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "fullcorpus") == 0) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        constexpr int Side = 2800, Squares = Side / 8;
        std::vector<Mfcost::TCase> files = Mfcost::CorpusCases(Side);
        const std::vector<Mfcost::TCase> many = {
            {"floodfills", Mfclip::FloodFills(Side, 3)},
            {"gridfloodfills", Mfclip::GridFloodFills(Side, 20)},
            {"clip_stripes_xor", Mfclip::StripesXorPixel(Side, Squares, 4, 0)},
            {"clip_checker", Mfclip::CheckerEllipses(Side, 2)},
            {"clip_zigzag", Mfclip::ZigzagClipEllipse(Side, 1000)},
            {"clip_circle_path", Mfclip::CircleClipEllipse(Side, 500)},
            {"clip_saved", Mfclip::SavedOffsetClips(Side, Squares, 40)},
            {"clip_moved_pixels", Mfclip::MovedClipPixels(Side, Squares, 200)},
            {"clip_saved_cuts", Mfclip::SavedCutClips(Side, Squares, 60)},
            {"zigzag_polygon", Mfscan::ZigzagPolygon(Side, 4000)},
            {"thin_triangles", Mfscan::Triangles(Side, 1000)},
            {"walk_polygon", Mfscan::WalkPoly(Side, Mfscan::EMR_POLYGON16, 6000)},
            {"wide_walk_polyline", Mfscan::WalkPoly(Side, Mfscan::EMR_POLYLINE16, 3000, 9)},
            {"bezier_walk", Mfscan::BezierWalk(Side, 4000)},
            {"polylineto_walk", Mfscan::PolylineTo(Side, 4000)},
            {"path_fill", Mfscan::PathOf(Side, 4000, false)},
            {"path_clip", Mfscan::PathOf(Side, 4000, true)},
            {"many_triangles16", Mfscan::ManyFigures(Side, Mfscan::EMR_POLYPOLYGON16, 2000, 3)},
            {"many_polylines16", Mfscan::ManyFigures(Side, Mfscan::EMR_POLYPOLYLINE16, 1000, 4)},
            {"polypolygon_walks", Mfscan::WmfPolyPolygon(Side, 4, 1000), true},
            {"letters_at_one_place", Mfscan::Letters(Side, 50)},
            {"many_letters", Mfscan::ManyLetters(Side, 4000, false)},
            {"many_texts", Mfscan::ManyTexts(Side, 8, 500)},
        };
        files.insert(files.end(), many.begin(), many.end());
        for (const Mfcost::TCase& c : files)
            Mftest::WriteFile(
                (dir / ((c.Wmf ? "wmf_" : "emf_") + c.Name + (c.Wmf ? ".wmf" : ".emf"))).string(), c.Bytes);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "large") == 0) {
        const std::filesystem::path dir = argv[2];
        std::filesystem::create_directories(dir);
        for (const Mfscan::TLargeCase& c : Mfscan::LargeCases(2800))
            Mftest::WriteFile((dir / (c.Name + (c.Wmf ? ".wmf" : ".emf"))).string(), c.Bytes());
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0) {
        TPxImageIO io(nullptr);
        int whole = 0;
        for (int i = 2; i < argc; ++i) {
            const Gdi::TDrawWork before = Gdi::DrawWork();
            io.ImportMetafile(argv[i], -1, -1);
            whole += io.GetAborting() ? 0 : 1;
            std::printf("%s: %llu steps, %llu glyph pixels%s\n", argv[i],
                        static_cast<unsigned long long>(Gdi::DrawWork().PixelSteps - before.PixelSteps),
                        static_cast<unsigned long long>(Gdi::DrawWork().GlyphPixels - before.GlyphPixels),
                        io.GetAborting() ? ", stopped" : "");
        }
        std::printf("%d of %d drawn whole\n", whole, argc - 2);
        return 0;
    }
    std::fprintf(
        stderr, "usage: metafilecases write DIR | metafilecases corpus DIR | metafilecases fullcorpus DIR |\n"
                "       metafilecases large DIR |\n"
                "       metafilecases play FILE...\n");
    return 2;
}
