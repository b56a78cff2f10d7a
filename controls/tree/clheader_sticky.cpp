// Sticky sections: with StickySections on, the header's sections always fill its width. Each
// resizable section keeps its share of the resizable width (StickyRatio) when the header is resized;
// sections the user cannot resize keep their widths until the room runs out, are squeezed then
// (remembering their widths in SaveSize) and get them back once there is room again. Widening one
// section narrows the resizable ones to its right; showing or hiding one rescales its neighbours.
//
// Widths written here are stored as they are: no MinWidth/MaxWidth test and no OnSectionResize,
// except where a header resize lays the sections out again through SetWidth.
#include "controls/tree/clheader.h"

#include "platform/rtl/scopeguard.h"
#include "platform/rtl/system.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The section at the highest position that Match accepts, or nil.
template <typename F> TClHeaderSection* Rightmost(const TClHeaderSections* Sections, F Match) {
    for (int32_t i = Sections->GetCount() - 1; i >= 0; --i) {
        TClHeaderSection* section = Sections->GetSectionByPos(i);
        if (Match(section)) return section;
    }
    return nullptr;
}

// Width rescaled from one room to another (halves to even). A room that has become negative (a
// section made wider than what was left) gives no negative widths: the adjustment that follows
// squeezes what does not fit.
int32_t Rescaled(int32_t Width, int32_t OldRoom, int32_t NewRoom) {
    auto scaled = static_cast<int32_t>(System::Round(static_cast<double>(Width) / OldRoom * NewRoom));
    return std::max(scaled, 0);
}

// The client width, without making the window exist for it (a header that has none yet has no border
// either).
int32_t ClientWidthOf(TCustomClHeader* Header) {
    return Header->HandleAllocated() ? Header->GetClientWidth() : Header->GetWidth();
}

bool ShownResizable(const TClHeaderSection* Section) {
    return Section->GetVisible() && Section->GetResizable();
}

} // namespace

void TCustomClHeader::SetStickySections(bool Value) {
    // Switching on again recomputes the shares (a section's Resizable changed, or loading ended).
    FParts.Mutate("SetStickySections", pcNone, [&](auto& p) {
        p.Options.Behaviour.StickySections = Value;
        if (!Value || IsLoading()) return;
        int32_t room = GetResizableWidth();
        if (room == 0) room = 1;
        for (int32_t i = 0; i < FSections->GetCount(); ++i) {
            TClHeaderSection* section = FSections->GetSectionByPos(i);
            section->SetStickyRatio(ShownResizable(section)
                                        ? static_cast<float>(static_cast<double>(section->GetWidth()) / room)
                                        : 0.0f);
        }
    });
}

void TCustomClHeader::MarkStickySections() {
    int32_t room = GetResizableWidth();
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* section = FSections->GetSectionByPos(i);
        if (!ShownResizable(section)) continue;
        section->SetStickyRatio(
            room == 0 ? 0.0f : static_cast<float>(static_cast<double>(section->GetWidth()) / room));
    }
}

int32_t TCustomClHeader::GetResizableWidth() const {
    int32_t width = const_cast<TCustomClHeader*>(this)->GetWidth();
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* section = FSections->GetSectionByPos(i);
        if (section->GetVisible() && !section->GetResizable()) width -= section->GetWidth();
    }
    return width;
}

void TCustomClHeader::AdjustStickySize(TClHeaderSection* Except) {
    const int32_t client = ClientWidthOf(this);
    // Phases 1 and 2: shrink from the right until the columns end left of the client's right edge.
    auto shrink = [&](auto Match, bool Remember) {
        while (client > 0) {
            int32_t columns = GetColumnsWidth();
            if (columns < client) return;
            TClHeaderSection* section = Rightmost(FSections.get(), Match);
            if (!section) return;
            int32_t excess = columns - client + 1;
            if (Remember && section->GetSaveSize() == -1) section->SetSaveSize(section->GetWidth());
            section->StoreWidth(section->GetWidth() > excess ? section->GetWidth() - excess : 0);
        }
    };
    shrink([&](TClHeaderSection* s) { return ShownResizable(s) && s->GetWidth() > 0 && s != Except; }, false);
    shrink(
        [&](TClHeaderSection* s) {
            return s->GetVisible() && s->GetWidth() > 0 && (!s->GetResizable() || s == Except);
        },
        true);

    // Phase 3: squeezed sections get their widths back, rightmost first.
    while (GetColumnsWidth() < client - 1) {
        bool found = false;
        for (int32_t i = FSections->GetCount() - 1; i >= 0; --i) {
            TClHeaderSection* section = FSections->GetSectionByPos(i);
            if (!section->GetVisible() || section->GetResizable() || section->GetSaveSize() == -1 ||
                section->GetWidth() >= section->GetSaveSize())
                continue;
            found = true;
            int32_t room = client - GetColumnsWidth() - 1;
            section->StoreWidth(std::min(section->GetWidth() + room, section->GetSaveSize()));
            if (section->GetWidth() != section->GetSaveSize()) break;
            section->SetSaveSize(-1);
        }
        if (!found) break;
    }

    // Phase 4: the rightmost resizable section takes what is left. A header without client width has
    // nothing to fill (the widths would go negative).
    TClHeaderSection* fill =
        Rightmost(FSections.get(), [&](TClHeaderSection* s) { return ShownResizable(s) && s != Except; });
    int32_t room = client - GetColumnsWidth() - 1;
    if (fill && room > 0) fill->StoreWidth(fill->GetWidth() + room);
}

void TCustomClHeader::StickySectionWidth(TClHeaderSection* Section, int32_t Width) {
    int32_t count = FSections->GetCount();
    int32_t position = Section->GetPosition();
    // The last section keeps its width: only the shares are taken again.
    if (position != count - 1) {
        int32_t headerWidth = GetWidth();
        int32_t left = Section->GetLeft();
        int32_t oldRoom = headerWidth - (left + Section->GetWidth());
        if (oldRoom == 0) oldRoom = 1;
        int32_t newRoom = headerWidth - (left + Width);
        TClHeaderSection* lastChanged = nullptr;
        for (int32_t i = position + 1; i < count; ++i) {
            TClHeaderSection* section = FSections->GetSectionByPos(i);
            if (!ShownResizable(section)) continue;
            section->StoreWidth(Rescaled(section->GetWidth(), oldRoom, newRoom));
            lastChanged = section;
        }
        Section->StoreWidth(Width);
        // What rounding left over goes to the last rescaled section.
        int32_t spare = headerWidth - GetColumnsWidth();
        if (lastChanged && spare > 0) lastChanged->StoreWidth(lastChanged->GetWidth() + spare);
        AdjustStickySize(Section);
    }
    MarkStickySections();
    if (Section->GetVisible() && !FParts.State().Sticky.Adjusting) InvalidateRight(Section->GetIndex());
}

void TCustomClHeader::StickySectionVisible(TClHeaderSection* Section, bool Visible) {
    int32_t oldWidth = Visible ? 0 : Section->GetWidth();
    int32_t newWidth = Visible ? Section->GetWidth() : 0;
    Section->StoreVisible(Visible);
    // The sections after it share the room right of it; the last section's neighbours are those
    // before it, which share the header's width less its own.
    int32_t count = FSections->GetCount();
    int32_t position = Section->GetPosition();
    bool last = position == count - 1;
    int32_t headerWidth = GetWidth();
    int32_t left = last ? 0 : Section->GetLeft();
    int32_t oldRoom = headerWidth - (left + oldWidth);
    if (oldRoom == 0) oldRoom = 1;
    int32_t newRoom = headerWidth - (left + newWidth);
    int32_t from = last ? 0 : position + 1;
    int32_t to = last ? position : count;
    for (int32_t i = from; i < to; ++i) {
        TClHeaderSection* section = FSections->GetSectionByPos(i);
        if (section->GetResizable()) section->StoreWidth(Rescaled(section->GetWidth(), oldRoom, newRoom));
    }
    AdjustStickySize(Section);
    MarkStickySections();
}

int32_t TCustomClHeader::StickyResizeLimit(const TClHeaderSection* Section) const {
    int32_t limit = const_cast<TCustomClHeader*>(this)->GetWidth();
    for (int32_t i = Section->GetPosition() + 1; i < FSections->GetCount(); ++i) {
        TClHeaderSection* section = FSections->GetSectionByPos(i);
        if (!section->GetResizable()) limit -= section->GetWidth();
    }
    return limit;
}

void TCustomClHeader::Resize() {
    if (!FSections) {
        TClXPThemedControl::Resize();
        return;
    }
    ApplyMinimumHeight();
    // Only a header with a window adjusts its height (asking a header without one for its client height
    // would make the window).
    if (!FParts.Options().Behaviour.LockHeight && HandleAllocated()) {
        int32_t least = std::abs(GetFont()->GetHeight()) + 6;
        if (FParts.Options().Look.Images) least = std::max(least, FParts.Options().Look.Images->GetHeight());
        if (GetClientHeight() < least) AdjustHeaderHeight();
    }
    if (FParts.Options().Behaviour.StickySections) {
        const auto adjusting = FParts.Hold(KELVOR_PART(State.Sticky.Adjusting), true, "Resize");
        int32_t client = ClientWidthOf(this);
        if (client > FParts.State().Sticky.ClientWidth) {
            for (int32_t i = FSections->GetCount() - 1; i >= 0; --i) {
                TClHeaderSection* section = FSections->GetSectionByPos(i);
                if (!section->GetVisible() || section->GetResizable() || section->GetSaveSize() == -1)
                    continue;
                section->SetWidth(std::min(section->GetSaveSize(), client));
                if (section->GetWidth() == section->GetSaveSize()) section->SetSaveSize(-1);
            }
        }
        int32_t room = GetResizableWidth();
        if (room == 0) room = 1;
        for (int32_t i = 0; i < FSections->GetCount(); ++i) {
            TClHeaderSection* section = FSections->GetSectionByPos(i);
            if (ShownResizable(section))
                section->SetWidth(static_cast<int32_t>(
                    System::Round(static_cast<double>(section->GetStickyRatio()) * room)));
        }
        AdjustStickySize(nullptr);
        FParts.Set(KELVOR_PART(State.Sticky.ClientWidth), client, "Resize", pcNone);
    }
    TClXPThemedControl::Resize();
}
