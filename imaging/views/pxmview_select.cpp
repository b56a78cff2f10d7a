// The thumbnail view: the selection (the current image and the multi-selection list) and the click and
// keyboard moves that drive it.
#include "imaging/views/pxmview.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>

namespace {

// Keeps the view's current image and its multi-selection list in step while programs, clicks and
// keys change them. Selecting funnels into SetSelectedItemNU, which hands back the old bitmap,
// edits the list as the MultiSelecting, BatchSelecting and KeepSelected flags say, and then makes
// the new index current. SetSelectedItem adds the repaint and the event. BeginSelectImages and
// EndSelectImages bracket a batch, during which no image is current. SelectSeek turns a keyboard
// step into an index, selects it and scrolls to it. An index of -1 means no current image.
bool Listed(const std::vector<int32_t>& List, int32_t Index) {
    return std::find(List.begin(), List.end(), Index) != List.end();
}

void Unlist(std::vector<int32_t>& List, int32_t Index) {
    List.erase(std::remove(List.begin(), List.end(), Index), List.end());
}

} // namespace

// Must run while SelectedItem still holds the old index, because both the bitmap and the cache are
// released by that index. Callers change SelectedItem only afterwards.
void TPxImageMView::ReleaseSelectedBitmap() {
    // The current image's framework bitmap goes back to the store, and its reduced copy with it.
    if (FParts.State().SelectedItem < 0) return;
    if (FSelectedBitmap != nullptr) ReleaseBitmap(FParts.State().SelectedItem);
    FSelectedBitmap = nullptr;
    ClearImageCache(FParts.State().SelectedItem);
}

// Selects without the repaint and OnImageSelect that SetSelectedItem adds. With MultiSelecting on
// and the list {2, 5}, selecting 7 gives {2, 5, 7} with 7 current, while selecting 5 gives {2}
// with nothing current.
void TPxImageMView::SetSelectedItemNU(int32_t Value) {
    if (FParts.State().Playing || Value < 0 || Value >= GetImageCount()) return;
    FParts.Mutate("SetSelectedItem", pcNone, [&](auto& parts) {
        ReleaseSelectedBitmap();
        TPxMViewSelection& s = parts.State.Selection;
        if (parts.Options.EnableMultiSelect) {
            if (!s.MultiSelecting) {
                // A plain selection replaces the list: Value is added again below, so the list
                // ends up with exactly one entry.
                s.List.clear();
            } else if (!s.BatchSelecting && Listed(s.List, Value)) {
                Unlist(s.List, Value);
                // With KeepSelected the index is not toggled off but moves to the end: {2, 5, 7}
                // becomes {5, 7, 2} and 2 is current.
                if (!s.KeepSelected) {
                    // A toggle off: nothing is current afterwards.
                    parts.State.SelectedItem = -1;
                    return;
                }
            }
            // A batch lists each image once, however often it selects it: deleting the selection then
            // deletes exactly the selected images.
            if (!Listed(s.List, Value)) s.List.push_back(Value);
        }
        if (s.BatchSelecting) {
            parts.State.SelectedItem = -1;
            return;
        }
        parts.State.SelectedItem = Value;
        // ReleaseSelectedBitmap returns early when nothing was current, so the pointer is cleared
        // here for that case too.
        FSelectedBitmap = nullptr;
        CallBitmapChangeEvents();
    });
}

void TPxImageMView::SetSelectedItem(int32_t Value) {
    if (FParts.State().Playing) return;
    SetSelectedItemNU(Value);
    if (FParts.State().Selection.BatchSelecting) return;
    Update();
    // The event carries the index as it stands now: -1 after a toggle off, or the previous image
    // when Value was out of range.
    FParts.Fire(FParts.Events().OnImageSelect, "OnImageSelect", this, FParts.State().SelectedItem);
}

void TPxImageMView::DeselectNU() {
    FParts.Mutate("Deselect", pcNone, [&](auto& parts) {
        ReleaseSelectedBitmap();
        parts.State.SelectedItem = -1;
        if (parts.Options.EnableMultiSelect) parts.State.Selection.List.clear();
    });
}

void TPxImageMView::Deselect() {
    DeselectNU();
    Update();
}

void TPxImageMView::UnSelectImage(int32_t Index) {
    if (Index < 0 || Index >= GetImageCount()) return;
    if (Index == FParts.State().SelectedItem) {
        // Released before the index is set to -1, since afterwards the release would find no
        // current image and do nothing.
        ReleaseSelectedBitmap();
        FParts.Set(KELVOR_PART(State.SelectedItem), -1, "UnSelectImage", pcNone);
    }
    FParts.Mutate("UnSelectImage", pcNone, [&](auto& p) { Unlist(p.State.Selection.List, Index); });
    Update();
}

// Starts from an empty selection. MultiSelecting makes each further selection add to the list, and
// BatchSelecting keeps a repeated one from toggling off. EndSelectImages has to follow, or no
// image becomes current again.
void TPxImageMView::BeginSelectImages() {
    DeselectNU();
    FParts.Set(KELVOR_PART(State.Selection.BatchSelecting), true, "BeginSelectImages", pcNone);
    FParts.Set(KELVOR_PART(State.Selection.MultiSelecting), true, "BeginSelectImages", pcNone);
}

void TPxImageMView::EndSelectImages() {
    FParts.Set(KELVOR_PART(State.Selection.BatchSelecting), false, "EndSelectImages", pcNone);
    FParts.Set(KELVOR_PART(State.Selection.MultiSelecting), false, "EndSelectImages", pcNone);
    // The image selected last becomes current: after 3, 1, 4 that is 4. An empty batch leaves -1.
    if (!FParts.State().Selection.List.empty()) {
        FParts.Set(KELVOR_PART(State.SelectedItem), FParts.State().Selection.List.back(), "EndSelectImages",
                   pcNone);
        FSelectedBitmap = nullptr;
    }
    // Raised once here, because SetSelectedItemNU skips these events during a batch.
    CallBitmapChangeEvents();
    Update();
}

void TPxImageMView::SelectAll() {
    if (!FParts.Options().EnableMultiSelect) return;
    DeselectNU();
    {
        // Without MultiSelecting, selecting the last image below would clear the list just filled.
        const auto multi = FParts.Hold(KELVOR_PART(State.Selection.MultiSelecting), true, "SelectAll");
        FParts.Mutate("SelectAll", pcNone, [&](auto& p) {
            // Stops one short so that the last image goes through SetSelectedItemNU and becomes
            // current. With 4 images, 0 to 2 are pushed and 3 is selected; with none, the loop is
            // empty and index -1 is refused.
            for (int32_t i = 0; i + 1 < GetImageCount(); ++i)
                p.State.Selection.List.push_back(i);
        });
        SetSelectedItemNU(GetImageCount() - 1);
    }
    Update();
}

bool TPxImageMView::IsSelected(int32_t Index) const {
    return Listed(FParts.State().Selection.List, Index);
}

// Index is a place in the list, which is in order of selection until MultiSelectSortList sorts it
// by image index.
int32_t TPxImageMView::GetMultiSelectedImages(int32_t Index) const {
    return Index >= 0 && Index < GetMultiSelectedImagesCount() ? FParts.State().Selection.List[size_t(Index)]
                                                               : -1;
}

void TPxImageMView::MultiSelectSortList() {
    FParts.Mutate("MultiSelectSortList", pcNone,
                  [](auto& p) { std::sort(p.State.Selection.List.begin(), p.State.Selection.List.end()); });
}

void TPxImageMView::SelectAtPos(int32_t X, int32_t Y, TShiftState Shift) {
    const TPxMViewSelection& s = FParts.State().Selection;
    const auto multi =
        FParts.Hold(KELVOR_PART(State.Selection.MultiSelecting),
                    Shift.Contains(ssCtrl) || Shift.Contains(ssShift) || s.MultiSelecting, "SelectAtPos");
    const int32_t idx = ImageAtPos(X, Y);
    // A click beside the images leaves the selection as it was.
    if (idx < 0) return;
    const int32_t cur = FParts.State().SelectedItem;
    if (Shift.Contains(ssShift) && (idx != cur || (s.MultiSelecting && FParts.Options().EnableMultiSelect))) {
        if (FParts.Options().MultiSelectionOptions.Contains(pxmoRegion)) {
            // The rectangle of the grid between the current image (row and column 0 without one) and idx.
            const int32_t r0 = std::max(GetImageRow(cur), 0), c0 = std::max(GetImageCol(cur), 0);
            const int32_t r1 = GetImageRow(idx), c1 = GetImageCol(idx);
            // Either corner may come first: from row 0, column 1 to row 2, column 0 the loops
            // cover rows 0 to 2 and columns 0 to 1.
            for (int32_t r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
                for (int32_t c = std::min(c0, c1); c <= std::max(c0, c1); ++c) {
                    const int32_t k = ImageAtGridPos(r, c);
                    // Images already listed are passed over because selecting them again would
                    // toggle them off. The clicked image is left for the call after the loops, so
                    // that it ends up current.
                    if (k != FParts.State().SelectedItem && k != idx && !IsSelected(k)) SetSelectedItemNU(k);
                }
        } else {
            const int32_t step = idx > cur ? 1 : -1;
            for (int32_t k = cur + step; k != idx; k += step)
                if (k >= 0 && !IsSelected(k)) SetSelectedItemNU(k);
        }
    }
    SetSelectedItemNU(idx);
    if (FParts.Options().VisibleSelection) Update();
    FParts.Fire(FParts.Events().OnImageSelect, "OnImageSelect", this, FParts.State().SelectedItem);
    CallBitmapChangeEvents();
}

void TPxImageMView::ScrollIntoView(int32_t Index, bool Forward) {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || GetImageVisibility(Index) == 2) return;
    const int32_t x = info->X, y = info->Y;
    if (Forward) {
        // Going forward, the image's far edge and border meet the bottom of the window: y 500,
        // height 100, border 8 and client height 400 give 208. The horizontal move follows only if
        // this was not enough.
        SetViewY(y + FParts.Options().Store.ThumbHeight + FParts.Options().VertBorder - GetClientHeight());
        if (GetImageVisibility(Index) != 2)
            SetViewX(x + FParts.Options().Store.ThumbWidth + FParts.Options().HorizBorder - GetClientWidth());
    } else {
        SetViewY(y - FParts.Options().VertBorder);
        if (GetImageVisibility(Index) != 2) SetViewX(x - FParts.Options().HorizBorder);
    }
}

void TPxImageMView::SelectSeek(TPxSeek Step) {
    const int32_t n = GetImageCount();
    if (n == 0) return;
    EnsureLayout();
    const TPxMViewOptions& o = FParts.Options();
    // The column count comes from the layout when GridWidth is -1, so EnsureLayout has to run
    // first.
    const int32_t cols = o.GridWidth == -1 ? FParts.Layout().Columns : o.GridWidth;
    const int32_t rowStep = o.VertBorder + FParts.Options().Store.ThumbHeight;
    // Counts whole rows only: height 400, border 8 and thumbnails of 92 give 392 / 100 = 3. With 4
    // columns a page is then 12 images.
    const int32_t rows = rowStep > 0 ? (GetClientHeight() - o.VertBorder) / rowStep : 0;
    const int32_t s = FParts.State().SelectedItem;
    // Each move selects as a program would (an index out of range changes nothing), then brings the new
    // current image into view.
    auto select = [&](int32_t Target) {
        SetSelectedItem(Target);
        return FParts.State().SelectedItem;
    };
    switch (Step) {
    case iskLeft:
        if (s >= 0) {
            const int32_t c = select(s - 1);
            if (GetImageVisibility(c) != 2)
                SetViewXY(GetImageX(c) - o.HorizBorder, GetImageY(c) - o.VertBorder);
        }
        break;
    case iskRight:
        // With nothing current, s + 1 is 0, so the first step right selects the first image.
        if (s >= -1) {
            const int32_t c = select(s + 1);
            if (GetImageVisibility(c) != 2)
                SetViewXY(GetImageX(c) + FParts.Options().Store.ThumbWidth + o.HorizBorder - GetClientWidth(),
                          GetImageY(c) + FParts.Options().Store.ThumbHeight + o.VertBorder -
                              GetClientHeight());
        }
        break;
    case iskUp:
        // A GridWidth of 0 makes Up and Down step by one image. Otherwise the target is held
        // within the images: with 4 columns, Up from image 2 goes to 0.
        if (s >= 0) ScrollIntoView(select(o.GridWidth == 0 ? s - 1 : std::max(s - cols, 0)), false);
        break;
    case iskDown:
        if (s >= -1) ScrollIntoView(select(o.GridWidth == 0 ? s + 1 : std::min(s + cols, n - 1)), true);
        break;
    case iskFirst:
        select(0);
        SetViewXY(0, 0);
        break;
    case iskLast:
        ScrollIntoView(select(n - 1), true);
        break;
    case iskPagDown:
        if (s >= -1) ScrollIntoView(select(s + cols * rows), true);
        break;
    case iskPagUp:
        if (s >= 0) ScrollIntoView(select(s - cols * rows), false);
        break;
    }
}
