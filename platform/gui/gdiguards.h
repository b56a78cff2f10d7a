// Owners of device contexts and drawing objects: each gives its handle back (ReleaseDC, EndPaint,
// SelectObject of the old object, DeleteObject, RestoreDC, DeleteDC) however the scope ends.
#pragma once

#include "gdi.h"
#include "winuser.h"

#include <utility>

// The whole window's device context (GetWindowDC), frame included.
class TWindowDC {
public:
    explicit TWindowDC(HWND Wnd) : FWnd(Wnd), FDC(Windows::GetWindowDC(Wnd)) {}
    ~TWindowDC() {
        if (FDC != nullptr) Windows::ReleaseDC(FWnd, FDC);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// The client area's device context (GetDC; a null window gives the screen's).
class TClientDC {
public:
    explicit TClientDC(HWND Wnd) : FWnd(Wnd), FDC(Windows::GetDC(Wnd)) {}
    ~TClientDC() {
        if (FDC != nullptr) Windows::ReleaseDC(FWnd, FDC);
    }
    TClientDC(const TClientDC&) = delete;
    TClientDC& operator=(const TClientDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// A window's device context got otherwise (GetDCEx, or GetWindowDC as its fallback), given back with
// ReleaseDC at the end of the scope.
class TReleaseDC {
public:
    TReleaseDC(HWND Wnd, HDC DC) : FWnd(Wnd), FDC(DC) {}
    ~TReleaseDC() {
        if (FDC != nullptr) Windows::ReleaseDC(FWnd, FDC);
    }
    TReleaseDC(const TReleaseDC&) = delete;
    TReleaseDC& operator=(const TReleaseDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// A window's paint (BeginPaint: the invalid area, validated), ended at the end of the scope (EndPaint).
class TPaintDC {
public:
    explicit TPaintDC(HWND Wnd) : FWnd(Wnd) { FDC = Windows::BeginPaint(Wnd, FPaint); }
    ~TPaintDC() { Windows::EndPaint(FWnd, FPaint); }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;
    HDC Get() const { return FDC; }
    // The area to paint.
    const TRect& Area() const { return FPaint.rcPaint; }

private:
    HWND FWnd;
    PAINTSTRUCT FPaint{};
    HDC FDC = nullptr;
};

// A memory device context (CreateCompatibleDC), deleted at the end of the scope.
class TMemoryDC {
public:
    explicit TMemoryDC(HDC Like) : FDC(Windows::CreateCompatibleDC(Like)) {}
    ~TMemoryDC() {
        if (FDC != nullptr) Windows::DeleteDC(FDC);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
};

// Selects an object into a device context and selects the previous one back at the end of the scope.
class TSelectObject {
public:
    TSelectObject(HDC DC, HGDIOBJ Obj) : FDC(DC), FOld(Windows::SelectObject(DC, Obj)) {}
    ~TSelectObject() {
        if (FOld != nullptr) Windows::SelectObject(FDC, FOld);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// Owns a drawing object (pen, brush, font, bitmap, region) and deletes it at the end of the scope.
template <typename H = HGDIOBJ> class TGdiObject {
public:
    explicit TGdiObject(H Obj = nullptr) : FObj(Obj) {}
    ~TGdiObject() { Reset(); }
    TGdiObject(TGdiObject&& Other) noexcept : FObj(std::exchange(Other.FObj, nullptr)) {}
    TGdiObject& operator=(TGdiObject&& Other) noexcept {
        if (this != &Other) {
            Reset();
            FObj = std::exchange(Other.FObj, nullptr);
        }
        return *this;
    }
    H Get() const { return FObj; }
    // Gives up ownership (the object now belongs to someone else).
    H Release() { return std::exchange(FObj, nullptr); }
    void Reset(H Obj = nullptr) {
        if (FObj != nullptr) Windows::DeleteObject(FObj);
        FObj = Obj;
    }

private:
    H FObj;
};

// Saves a device context's state (SaveDC) and restores it at the end of the scope.
class TSaveDC {
public:
    explicit TSaveDC(HDC DC) : FDC(DC), FSaved(Windows::SaveDC(DC)) {}
    ~TSaveDC() {
        if (FSaved != 0) Windows::RestoreDC(FDC, FSaved);
    }
    TSaveDC(const TSaveDC&) = delete;
    TSaveDC& operator=(const TSaveDC&) = delete;

private:
    HDC FDC;
    int FSaved;
};
