// Rectangle tests, the polygon-point snap, directory and file-size helpers, the window lookup of the
// input and output components and the colour count of a sample layout.
#include "imaging/core/pxutils.h"

#include "platform/gui/controls.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Pxutils {

bool _InRect(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return X1 <= X && X <= X2 && Y1 <= Y && Y <= Y2;
}

bool _InRectO(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return _InRect(X, Y, std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
}

bool _RectXRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                int32_t Y4) {
    return std::max(X1, X2) >= X3 && std::min(X1, X2) <= X4 && std::max(Y1, Y2) >= Y3 &&
           std::min(Y1, Y2) <= Y4;
}

int32_t _RectPRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                   int32_t Y4) {
    const bool x3 = X1 <= X3 && X3 <= X2, x4 = X1 <= X4 && X4 <= X2;
    const bool y3 = Y1 <= Y3 && Y3 <= Y2, y4 = Y1 <= Y4 && Y4 <= Y2;
    if (((x3 != x4) && (y3 || y4)) || ((x3 || x4) && (y3 != y4))) return 1;
    if (x3 && x4 && y3 && y4) return 2;
    return 0;
}

void _CastPolySelCC(int32_t X1, int32_t Y1, int32_t& X2, int32_t& Y2) {
    // The zones are in screen pixels of the view and do not scale with the zoom.
    constexpr int64_t Zone = 30;
    const int64_t dx = std::abs(int64_t(X1) - X2), dy = std::abs(int64_t(Y1) - Y2);
    if (dy > dx + Zone) {
        X2 = X1;
        return;
    }
    if (dy < dx - Zone) {
        Y2 = Y1;
        return;
    }
    const auto e = int32_t(std::abs(dx - dy));
    const bool wide = dx >= dy;
    if (X2 > X1 && Y2 > Y1) {
        (wide ? Y2 : X2) += e;
    } else if (X2 < X1 && Y2 < Y1) {
        (wide ? X2 : Y2) += e;
    } else if (X2 < X1) {
        if (wide)
            Y2 += e;
        else
            X2 -= e;
    } else if (Y2 < Y1) {
        if (wide)
            Y2 -= e;
        else
            X2 += e;
    }
}

bool PxDirectoryExists(const AnsiString& Path) {
    std::error_code ec;
    return !Path.empty() && std::filesystem::is_directory(std::filesystem::path(Path), ec);
}

void PxForceDirectories(const AnsiString& Path) {
    if (Path.empty()) throw Exception("Cannot Create Directory");
    AnsiString dir = Path;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // The root ends the walk, as does a folder that is there already.
    if (dir == "/" || PxDirectoryExists(dir)) return;
    const size_t slash = dir.rfind('/');
    AnsiString parent = slash == AnsiString::npos ? AnsiString()
                        : slash == 0              ? AnsiString("/")
                                                  : dir.substr(0, slash);
    if (parent != dir) PxForceDirectories(parent);
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(dir), ec);
}

int64_t _getfilesize(const AnsiString& FileName) {
    std::error_code ec;
    const std::filesystem::path p(FileName);
    if (FileName.empty() || !std::filesystem::is_regular_file(p, ec)) return -1;
    const uintmax_t size = std::filesystem::file_size(p, ec);
    return ec ? -1 : int64_t(size);
}

HWND PxFindHandle(TComponent* Component) {
    for (TComponent* c = Component; c != nullptr; c = c->Owner()) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) return w->HandleAllocated() ? w->GetHandle() : nullptr;
    }
    return nullptr;
}

int32_t _GetNumCol(int32_t BitsPerSample, int32_t SamplesPerPixel) {
    // (2^Bits)^Samples = 2^(Bits x Samples), wrapping in 32 bits as the sample layouts' callers expect
    // (16 bits x 2 samples give 0). Worked out in one shift: the sample count comes from file headers.
    if (SamplesPerPixel <= 0) return 1;
    if (BitsPerSample < 0) return 0;
    const int64_t shift = int64_t(BitsPerSample) * SamplesPerPixel;
    return shift >= 32 ? 0 : int32_t(uint32_t(1) << shift);
}

} // namespace Pxutils
