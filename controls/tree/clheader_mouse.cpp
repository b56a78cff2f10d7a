// The header's mouse and keyboard work: hit testing (sections, resize edges, signs), pressing and
// clicking sections, the expand and filter signs, resizing a section by its right edge (with a tracking
// line over the parent, or live), dragging a section to a new place with a picture that follows the
// mouse, hot tracking, the resize cursor, section hints, section menus and the cancel paths.
//
// Positions are client coordinates; a section's content position (Left, Right) is shifted left by
// LeftPos, except for the locked section, which does not scroll. The tracking line and the dragged
// picture are state: the mouse's work keeps where they stand and invalidates what they leave and take,
// and the paints draw them over what they show - the header both, the parent's own area the line
// (TClHeaderLineMark), a tree's view the line over its rows.
#include "controls/tree/clheader.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/menus.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using Controls::Mouse;
using Forms::Application;
using Forms::Screen;

namespace {

// Half the width of a resize edge's zone, and the distance a press must move to start a drag.
constexpr int32_t EdgeZone = 5;
constexpr int32_t DragDistance = 5;

bool Designing(const TComponent* Component) {
    return Component->ComponentState().Contains(csDesigning);
}

} // namespace

// ----- Hit testing -----------------------------------------------------------------------------------

int32_t TCustomClHeader::ShiftedLeft(const TClHeaderSection* Section) const {
    return Section->GetLeft() -
           (Section == FParts.State().Scroll.LockedSection ? 0 : FParts.State().Scroll.LeftPos);
}

TClHeaderSection* TCustomClHeader::GetSectionAt(int32_t X, int32_t Y) const {
    bool inside = Y >= 0 && Y <= GetHeight();
    TClHeaderSection* locked = FParts.State().Scroll.LockedSection;
    if (locked && locked->GetVisible() && X >= 0 && X < locked->GetWidth()) return inside ? locked : nullptr;
    int32_t total = 0;
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* s = FSections->GetSectionByPos(i);
        if (!s->GetVisible()) continue;
        total += s->GetWidth();
        if (total > X + FParts.State().Scroll.LeftPos) return inside ? s : nullptr;
    }
    return nullptr;
}

bool TCustomClHeader::InResizeArea(int32_t X, TClHeaderSection*& Section) const {
    TClHeaderSection* s = GetSectionAt(X, 0);
    Section = s;
    if (!s) {
        // Right of the last section: its edge reaches 5 pixels into the empty area.
        TClHeaderSection* last = FSections->GetCount() > 0 ? FSections->LastVisibleSection() : nullptr;
        if (last && X >= 0 && X < ShiftedLeft(last) + last->GetWidth() + EdgeZone) {
            Section = last;
            return true;
        }
        return false;
    }
    // A section narrower than two zones has no edge inside itself.
    if (s->GetWidth() < 3 * EdgeZone) return false;
    int32_t left = ShiftedLeft(s);
    if (X < left + EdgeZone) {
        // The left zone is the edge of the previous visible section; the first section has none.
        TClHeaderSection* previous = FSections->GetPrevVisibleSection(s);
        if (!previous) return false;
        Section = previous;
        return true;
    }
    return X >= left + s->GetWidth() - EdgeZone;
}

// Which sign of the section lies under a client point, where the layout put it (and painting draws
// it); Part is left alone when none does.
bool TCustomClHeader::SignHit(const TClHeaderSection* Section, int32_t X, int32_t Y, TClSectionPart& Part) {
    const TClSectionLayout* l = SectionLayout(Section);
    if (!l) return false;
    const TPoint p{X, Y};
    for (auto [sign, part] :
         {std::pair{&l->ExpandSign, espExpandSign}, std::pair{&l->LookupSign, espLookupSign},
          std::pair{&l->FilterSign, espFilterSign}})
        if (Types::PtInRect(*sign, p)) {
            Part = part;
            return true;
        }
    return false;
}

TClHeaderSection* TCustomClHeader::GetSectionAtEx(int32_t X, int32_t Y, TClSectionPart& Part) {
    // A sign is hit wherever it is drawn, also where it reaches into an edge's zone (the point sign's
    // last dot does in a flat header); elsewhere the edge comes first.
    TClHeaderSection* s = GetSectionAt(X, Y);
    Part = espText;
    if (s && SignHit(s, X, Y, Part)) return s;
    TClHeaderSection* edge = nullptr;
    if (InResizeArea(X, edge)) {
        Part = espResizeArea;
        return edge;
    }
    return s;
}

// ----- State upkeep ----------------------------------------------------------------------------------

// Repaints a section whose look changed with the mouse state. Its content did not change: the layout
// sees the new look by itself, and the pictures the program named stay.
void TCustomClHeader::RepaintSection(TClHeaderSection* Section) {
    if (!Section || FSections->IndexOfSection(Section) < 0 || !HandleAllocated() || !Section->GetVisible())
        return;
    BeginUpdate();
    TScopeFinally close([this] { EndUpdate(); });
    int32_t left = ShiftedLeft(Section);
    TRect r{left, 0, left + Section->GetWidth(), GetHeight() + 1};
    Windows::InvalidateRect(GetHandle(), &r, false);
}

// A handler may have deleted a section the mouse state holds: such a section is forgotten, and a
// resize or drag of it ends.
void TCustomClHeader::ForgetGoneSections() {
    auto gone = [this](TClHeaderSection* S) { return S && FSections->IndexOfSection(S) < 0; };
    const TClHeaderMouseState& mouse = FParts.State().Mouse;
    if (gone(mouse.PressedSection) || gone(mouse.HotSection) || gone(mouse.HintSection) ||
        gone(mouse.DropTarget))
        FParts.Mutate("ForgetGoneSections", pcNone, [&](auto& p) {
            TClHeaderMouseState& m = p.State.Mouse;
            for (TClHeaderSection** s : {&m.PressedSection, &m.HotSection, &m.HintSection, &m.DropTarget})
                if (gone(*s)) *s = nullptr;
        });
    if (gone(mouse.ResizeSection)) {
        PlaceTrackingLine(false, mouse.LineX);
        FParts.Mutate("ForgetGoneSections", pcNone, [](auto& p) {
            p.State.Mouse.ResizeSection = nullptr;
            p.State.Mouse.Resizing = false;
        });
        SetHeaderCursor(false);
        if (GetMouseCapture()) SetMouseCapture(false);
    }
    if (gone(FParts.State().Mouse.DragSection)) EndDrag();
}

void TCustomClHeader::SetHeaderCursor(bool Split) {
    if (!Screen) return;
    if (Split) {
        if (Screen->GetCursor() != crHSplit) Screen->SetCursor(crHSplit);
    } else if (Screen->GetCursor() == crHSplit) {
        Screen->SetCursor(GetCursor());
    }
}

// ----- Press -----------------------------------------------------------------------------------------

void TCustomClHeader::WMLButtonDown(TWMMouse& Message) {
    SendCancelMode(this);
    // A press on the header closes an open lookup editor, and does nothing else.
    if (FParts.State().Lookup.Shown) {
        CloseLookup();
        return;
    }
    if (!GetControlStyle().Contains(csNoStdEvents)) PressAt(Message.XPos(), Message.YPos());
    InheritedMessage(Message.Message);
}

void TCustomClHeader::PressAt(int32_t X, int32_t Y) {
    ForgetGoneSections();
    // The signs are found where they are drawn now, before the press changes the section's look; a sign
    // takes the press also where it reaches into an edge's zone.
    TClSectionPart part = espText;
    TClHeaderSection* s = GetSectionAtEx(X, Y, part);
    if (part == espResizeArea) {
        if (s && s->GetResizable()) {
            StartResize(s, X);
            return;
        }
        // An edge that cannot be dragged presses the section under the point.
        s = GetSectionAt(X, Y);
        part = espText;
    }
    if (part == espLookupSign && s == FParts.State().Scroll.LockedSection) part = espText;
    TClHeaderSection* pressed = FParts.State().Mouse.PressedSection;
    FParts.Mutate("PressAt", pcNone, [X, Y](auto& p) {
        p.State.Mouse.PressPoint = TPoint{X, Y};
        p.State.Mouse.Pressed = true;
        p.State.Mouse.PressedSection = nullptr;
    });
    RepaintSection(pressed);
    if (!s || FSections->IndexOfSection(s) < 0) return;
    if (part != espText) {
        // A press on a sign does not press the section.
        PressSign(s, part);
        return;
    }
    if (!s->GetAllowClick()) return;
    FParts.Set(KELVOR_PART(State.Mouse.PressedSection), s, "PressAt", pcNone);
    RepaintSection(s);
}

void TCustomClHeader::PressSign(TClHeaderSection* Section, TClSectionPart Part) {
    if (Part == espExpandSign) {
        Section->SetExpanded(!Section->GetExpanded());
        if (FSections->IndexOfSection(Section) < 0) return;
        if (Section->GetExpanded())
            DoSectionExpandEvent(Section);
        else
            DoSectionCollapseEvent(Section);
    } else if (Part == espFilterSign) {
        TriggerFilterCallEvent(Section);
    } else if (Part == espLookupSign) {
        Section->ShowLookup();
    }
}

void TCustomClHeader::StartResize(TClHeaderSection* Section, int32_t X) {
    TClHeaderSection* hot = FParts.State().Mouse.HotSection;
    FParts.Mutate("StartResize", pcNone, [Section](auto& p) {
        p.State.Mouse.Resizing = true;
        p.State.Mouse.ResizeSection = Section;
        p.State.Mouse.HotSection = nullptr;
    });
    RepaintSection(hot);
    SetHeaderCursor(true);
    SetMouseCapture(true);
    const int32_t edge = ShiftedLeft(Section) + Section->GetWidth();
    FParts.Mutate("StartResize", pcNone, [edge, X](auto& p) {
        p.State.Mouse.LineX = edge;
        p.State.Mouse.EdgeOffset = X - edge;
    });
    if (!FParts.Options().Behaviour.ResizeOnDrag) {
        SendCancelMode(this);
        PlaceTrackingLine(true, FParts.State().Mouse.LineX);
    }
    DoSectionResizing(Section, trsBegin, Section->GetWidth());
}

// The tracking line: one pixel wide, inverted, from the header's top as high as the parent's client
// area.
TRect TCustomClHeader::TrackingLineIn(TControl* Control) {
    if (!FParts.State().Mouse.LineShown || Control == nullptr || !HandleAllocated()) return TRect{};
    const int32_t height = GetParent() ? GetParent()->GetClientHeight() : GetClientHeight();
    const TPoint at = Control->ScreenToClient(ClientToScreen(TPoint{FParts.State().Mouse.LineX, 0}));
    return TRect{at.X, at.Y, at.X + 1, at.Y + height};
}

void TCustomClHeader::DrawTrackingLine(TCanvas* Canvas, const TRect& Column) {
    if (Types::IsRectEmpty(Column)) return;
    HDC dc = Canvas->GetHandle();
    HGDIOBJ old = Windows::SelectObject(dc, Windows::GetStockObject(WHITE_BRUSH));
    Windows::PatBlt(dc, Column.Left, Column.Top, Column.Width(), Column.Height(), PATINVERT);
    Windows::SelectObject(dc, old);
}

void TCustomClHeader::PlaceTrackingLine(bool Shown, int32_t X) {
    TWinControl* parent = GetParent();
    const TRect before = TrackingLineIn(parent);
    FParts.Mutate("PlaceTrackingLine", pcNone, [Shown, X](auto& p) {
        p.State.Mouse.LineShown = Shown;
        p.State.Mouse.LineX = X;
    });
    const TRect after = TrackingLineIn(parent);
    if (parent == nullptr || after == before) return;
    // The parent and every child the columns cross (the header among them) paint them again.
    if (parent->HandleAllocated())
        for (const TRect& column : {before, after})
            if (!Types::IsRectEmpty(column))
                Windows::RedrawWindow(parent->GetHandle(), &column, nullptr,
                                      RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (Types::IsRectEmpty(after)) {
        delete std::exchange(FLineMark, nullptr);
        return;
    }
    if (!FLineMark) {
        FLineMark = new TClHeaderLineMark(this);
        // The parent frees its controls when it goes: the header hears of it.
        FLineMark->FreeNotification(this);
        FLineMark->SetParent(parent);
    }
    FLineMark->SetBounds(after.Left, after.Top, after.Width(), after.Height());
}

TClHeaderLineMark::TClHeaderLineMark(TCustomClHeader* Header) : TGraphicControl(nullptr), FHeader(Header) {}

void TClHeaderLineMark::Paint() {
    TCustomClHeader::DrawTrackingLine(GetCanvas(), FHeader->TrackingLineIn(this));
}

// ----- Move ------------------------------------------------------------------------------------------

void TCustomClHeader::WMMouseMove(TWMMouse& Message) {
    MoveTo(Message.XPos(), Message.YPos());
    InheritedMessage(Message.Message);
}

void TCustomClHeader::MoveTo(int32_t X, int32_t Y) {
    ForgetGoneSections();
    TClHeaderSection* pressed = FParts.State().Mouse.PressedSection;
    const TClHeaderBehaviour& behaviour = FParts.Options().Behaviour;
    const int32_t leftPos = FParts.State().Scroll.LeftPos;
    if (FParts.State().Mouse.Pressed && behaviour.AllowDrag && pressed &&
        pressed != FParts.State().Scroll.LockedSection && !FParts.State().Mouse.DragSection) {
        int32_t dx = X - FParts.State().Mouse.PressPoint.X, dy = Y - FParts.State().Mouse.PressPoint.Y;
        if (dx * dx + dy * dy >= DragDistance * DragDistance) {
            FParts.Mutate("MoveTo", pcNone, [pressed](auto& p) {
                p.State.Mouse.HotSection = nullptr;
                p.State.Mouse.DragSection = pressed;
                p.State.Mouse.Pressed = false;
            });
            RepaintSection(pressed);
            GetDragImage(FParts.State().Mouse.PressPoint.X);
            FParts.Set(KELVOR_PART(State.Mouse.PressPoint.X), FParts.State().Mouse.PressPoint.X + leftPos,
                       "MoveTo", pcNone);
            SetMouseCapture(true);
            TRect dragRect = GetSectionRect(pressed->GetIndex());
            Types::OffsetRect(dragRect, -leftPos, 0);
            FParts.Mutate("MoveTo", pcNone, [&](auto& p) {
                p.State.Mouse.DropTarget = nullptr;
                p.State.Mouse.LastDragX = p.State.Mouse.PressPoint.X;
                p.State.Mouse.DragRect = dragRect;
            });
        }
    }
    if (behaviour.AllowDrag && !FParts.State().Mouse.Pressed && FParts.State().Mouse.DragSection)
        DragTo(X, Y);
    bool busy = FParts.State().Mouse.Resizing || FParts.State().Mouse.DragSection;
    if ((behaviour.Tracking || IsThemeApplied()) && !busy && !GetControlStyle().Contains(csNoStdEvents) &&
        !Designing(this) && FParts.State().Mouse.MouseInside) {
        TClHeaderSection* hot = GetSectionAt(X, Y);
        if (TClHeaderSection* old = FParts.State().Mouse.HotSection; hot != old) {
            FParts.Set(KELVOR_PART(State.Mouse.HotSection), hot, "MoveTo", pcNone);
            RepaintSection(old);
            RepaintSection(hot);
        }
    }
    if (!FParts.State().Mouse.Pressed && !busy && FParts.State().Mouse.MouseInside) {
        TClHeaderSection* edge = nullptr;
        bool onEdge = InResizeArea(X, edge);
        SetHeaderCursor(onEdge && edge && edge->GetResizable() && !Designing(this));
        // A hint showing for another section gives way to this section's own hint.
        if (FParts.State().Mouse.HintSection && FParts.State().Mouse.HintSection != edge && edge &&
            GetShowHint() && !edge->GetHint().empty() && Application) {
            TMessage away{WM_MOUSEMOVE, 0, MAKELPARAM(uint16_t(-10000), uint16_t(-10000)), 0};
            Application->HintMouseMessage(this, away);
            TMessage here{WM_MOUSEMOVE, 0, MAKELPARAM(uint16_t(X), uint16_t(Y)), 0};
            Application->HintMouseMessage(this, here);
        }
    }
    if (FParts.State().Mouse.Resizing) ResizeTo(X);
}

void TCustomClHeader::ResizeTo(int32_t X) {
    TClHeaderSection* s = FParts.State().Mouse.ResizeSection;
    if (!s) return;
    int32_t off = s == FParts.State().Scroll.LockedSection ? 0 : FParts.State().Scroll.LeftPos;
    int32_t left = s->GetLeft();
    int32_t edge = X + off - FParts.State().Mouse.EdgeOffset;
    if (edge < left) return;
    if (FParts.Options().Behaviour.StickySections && edge >= StickyResizeLimit(s)) return;
    int32_t w = X - left - FParts.State().Mouse.EdgeOffset + off;
    if (w < s->GetMinWidth() || w > s->GetMaxWidth()) return;
    if (FParts.Options().Behaviour.ResizeOnDrag) {
        s->SetWidth(w);
        if (FSections->IndexOfSection(s) < 0) return;
        InvalidateRight(s->GetIndex());
        Update();
    } else {
        PlaceTrackingLine(FParts.State().Mouse.LineShown, left + w - off);
    }
    DoSectionResizing(s, trsMove, w);
}

void TCustomClHeader::DragTo(int32_t X, int32_t Y) {
    TClHeaderSection* drag = FParts.State().Mouse.DragSection;
    TClHeaderSection* target = GetSectionAt(X, Y);
    FParts.Set(KELVOR_PART(State.Mouse.DropTarget), target, "DragTo", pcNone);
    if (FParts.Options().Behaviour.MoveOnDrag && target != drag) {
        int32_t width = drag->GetWidth(), from = drag->GetPosition();
        if (!target) {
            if (from != FSections->GetCount() - 1) FSections->MoveSection(drag, FSections->GetCount() - 1);
        } else {
            int32_t to = target->GetPosition();
            if ((from < to && X > ShiftedLeft(target) + target->GetWidth() - width) ||
                (from > to && X < ShiftedLeft(target) + width))
                FSections->MoveSection(drag, to);
        }
        ForgetGoneSections();
        if (!FParts.State().Mouse.DragSection) return;
    }
    int32_t off = drag == FParts.State().Scroll.LockedSection ? 0 : FParts.State().Scroll.LeftPos;
    MoveDragPicture(X + off - FParts.State().Mouse.LastDragX);
    FParts.Set(KELVOR_PART(State.Mouse.LastDragX), X + off, "DragTo", pcNone);
}

void TCustomClHeader::MoveDragPicture(int32_t Dx) {
    if (!FDragImage || !FParts.State().Mouse.DragSection || !HandleAllocated()) return;
    const TRect before = FParts.State().Mouse.DragRect;
    TRect after = before;
    Types::OffsetRect(after, Dx, 0);
    FParts.Set(KELVOR_PART(State.Mouse.DragRect), after, "MoveDragPicture", pcNone);
    Windows::InvalidateRect(GetHandle(), &before, false);
    Windows::InvalidateRect(GetHandle(), &after, false);
}

// ----- Release ---------------------------------------------------------------------------------------

void TCustomClHeader::WMLButtonUp(TWMMouse& Message) {
    if (!GetControlStyle().Contains(csNoStdEvents)) ReleaseAt(Message.XPos(), Message.YPos());
    InheritedMessage(Message.Message);
}

void TCustomClHeader::ReleaseAt(int32_t X, int32_t Y) {
    ForgetGoneSections();
    if (FParts.State().Mouse.Resizing) {
        TClHeaderSection* s = FParts.State().Mouse.ResizeSection;
        FParts.Set(KELVOR_PART(State.Mouse.Resizing), false, "ReleaseAt", pcNone);
        SetHeaderCursor(false);
        SetMouseCapture(false);
        PlaceTrackingLine(false, FParts.State().Mouse.LineX);
        if (!FParts.Options().Behaviour.ResizeOnDrag) {
            int32_t off = s == FParts.State().Scroll.LockedSection ? 0 : FParts.State().Scroll.LeftPos;
            s->SetWidth(FParts.State().Mouse.LineX - s->GetLeft() + off);
        }
        if (FSections->IndexOfSection(s) >= 0) DoSectionResizing(s, trsEnd, s->GetWidth());
        if (FSections->IndexOfSection(s) >= 0) DoSectionResize(s);
        FParts.Set(KELVOR_PART(State.Mouse.ResizeSection), nullptr, "ReleaseAt", pcNone);
        Invalidate();
        Update();
        return;
    }
    if (FParts.State().Mouse.DragSection) {
        TClHeaderSection* drag = FParts.State().Mouse.DragSection;
        TClHeaderSection* target = GetSectionAt(X, Y);
        if (target != drag) {
            // A release above or below the header still finds a column by x.
            if (!target) target = GetSectionAt(X, 1);
            int32_t to = target ? target->GetPosition() : FSections->GetCount() - 1;
            if (to != drag->GetPosition()) FSections->MoveSection(drag, to);
        }
        EndDrag();
        return;
    }
    TClHeaderSection* pressed = FParts.State().Mouse.PressedSection;
    FParts.Mutate("ReleaseAt", pcNone, [](auto& p) {
        p.State.Mouse.Pressed = false;
        p.State.Mouse.PressedSection = nullptr;
    });
    if (!pressed) return;
    RepaintSection(pressed);
    TClHeaderSection* under = GetSectionAt(X, Y);
    if (GetSectionAt(FParts.State().Mouse.PressPoint.X, FParts.State().Mouse.PressPoint.Y) == under)
        DoSectionClick(pressed);
    ForgetGoneSections();
    if (TClHeaderSection* hot = FParts.State().Mouse.HotSection; hot != GetSectionAt(X, Y)) {
        FParts.Set(KELVOR_PART(State.Mouse.HotSection), nullptr, "ReleaseAt", pcNone);
        RepaintSection(hot);
    }
}

// Ends a section drag where the section now stands: the state goes, and the header is painted without
// the picture.
void TCustomClHeader::EndDrag() {
    FParts.Mutate("EndDrag", pcNone, [](auto& p) {
        p.State.Mouse.PressedSection = nullptr;
        p.State.Mouse.HotSection = nullptr;
        p.State.Mouse.DragSection = nullptr;
        p.State.Mouse.DropTarget = nullptr;
    });
    FDragImage.reset();
    if (HandleAllocated()) {
        if (GetMouseCapture()) SetMouseCapture(false);
        ScheduleLayout();
        Windows::InvalidateRect(GetHandle(), nullptr, true);
        Update();
    }
}

// ----- Other input -----------------------------------------------------------------------------------

void TCustomClHeader::WMLButtonDblClk(TWMMouse& Message) {
    TClSectionPart part = espText;
    TClHeaderSection* s = GetSectionAtEx(Message.XPos(), Message.YPos(), part);
    if (s && part == espResizeArea && s->GetResizable()) TriggerSectionAutoSizeEvent(s);
    InheritedMessage(Message.Message);
}

void TCustomClHeader::WMRButtonDown(TWMMouse& Message) {
    if (FParts.State().Mouse.Resizing) {
        Message.Message.Result = 0;
        return;
    }
    TClHeaderSection* s = GetSectionAt(Message.XPos(), Message.YPos());
    if (s && s->GetPopupMenu()) {
        TPopupMenu* menu = s->GetPopupMenu();
        if (menu->GetAutoPopup()) {
            TPoint at = ClientToScreen(TPoint{Message.XPos(), Message.YPos()});
            menu->SetPopupComponent(this);
            menu->Popup(at.X, at.Y);
        }
    }
    InheritedMessage(Message.Message);
}

void TCustomClHeader::WMRButtonUp(TWMMouse& Message) {
    if (FParts.State().Mouse.Resizing) {
        Message.Message.Result = 0;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomClHeader::WMCancelMode(TMessage& Message) {
    // A cancelled drag leaves the section where it was; a cancelled resize keeps the last width.
    if (FParts.Options().Behaviour.AllowDrag && !FParts.State().Mouse.Pressed &&
        FParts.State().Mouse.DragSection)
        EndDrag();
    if (FParts.State().Mouse.Resizing) ReleaseAt(-1, -1);
    InheritedMessage(Message);
    Message.Result = 0;
}

void TCustomClHeader::WMKeyDown(TMessage& Message) {
    if (Message.WParam == VK_ESCAPE && Cltools::GetShiftState().Empty() && FParts.State().Mouse.DragSection) {
        EndDrag();
        return;
    }
    InheritedMessage(Message);
}

void TCustomClHeader::CNKeyDown(TMessage& Message) {
    // The header rarely has the focus (in a tree the view has it), but while a section drag runs it
    // holds the mouse, and the program's loop hands a key to the window holding the mouse first: Escape
    // cancels the drag wherever the focus is, and goes no further.
    if (Message.WParam == VK_ESCAPE && Cltools::GetShiftState().Empty() && FParts.State().Mouse.DragSection) {
        EndDrag();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message);
}

void TCustomClHeader::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.State().Mouse.PressedSection && !FParts.State().Mouse.DragSection) {
        FParts.Set(KELVOR_PART(State.Mouse.Pressed), true, "CMMouseEnter", pcNone);
        RepaintSection(FParts.State().Mouse.PressedSection);
    }
    FParts.Set(KELVOR_PART(State.Mouse.MouseInside), true, "CMMouseEnter", pcNone);
}

void TCustomClHeader::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    TClHeaderSection* hot = FParts.State().Mouse.HotSection;
    FParts.Mutate("CMMouseLeave", pcNone, [](auto& p) {
        p.State.Mouse.MouseInside = false;
        p.State.Mouse.DropTarget = nullptr;
        p.State.Mouse.Pressed = false;
        p.State.Mouse.HotSection = nullptr;
    });
    // The pressed section stays pressed for a return before the release.
    RepaintSection(FParts.State().Mouse.PressedSection);
    RepaintSection(hot);
    if (!FParts.State().Mouse.Resizing) SetHeaderCursor(false);
    FParts.Set(KELVOR_PART(State.Mouse.HintSection), nullptr, "CMMouseLeave", pcNone);
}

void TCustomClHeader::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.State().Mouse.Pressed || FParts.State().Mouse.Resizing || FParts.State().Mouse.DragSection) {
        TPoint at = ScreenToClient(Mouse.GetCursorPos());
        MouseUp(mbLeft, Cltools::GetShiftState(), at.X, at.Y);
    }
}

void TCustomClHeader::CMDrag(TMessage& Message) {
    InheritedMessage(Message);
    auto kind = TDragMessage(Message.WParam & 0xFF);
    if (kind == dmDragLeave || kind == dmDragDrop || kind == dmDragCancel) {
        TClHeaderSection* target = FParts.State().Mouse.DropTarget;
        FParts.Set(KELVOR_PART(State.Mouse.DropTarget), nullptr, "CMDrag", pcNone);
        RepaintSection(target);
        if (kind == dmDragCancel) FParts.Set(KELVOR_PART(State.Mouse.DragSection), nullptr, "CMDrag", pcNone);
        Update();
    }
}

void TCustomClHeader::CMHintShow(TMessage& Message) {
    InheritedMessage(Message);
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    if (!info) return;
    FParts.Set(KELVOR_PART(State.Mouse.HintSection), GetSectionAt(info->CursorPos.X, info->CursorPos.Y),
               "CMHintShow", pcNone);
    TClHeaderSection* s = FParts.State().Mouse.HintSection;
    bool own = s && !s->GetHint().empty();
    WideString text = own ? s->GetHint() : FParts.Options().Hint;
    if (own) info->HintStr = Codepages::WideToAnsi(text);
    if (text.empty()) {
        info->HintStr.clear();
        return;
    }
    if (info->HintStr == Controls::GetShortHint(GetHint())) text = Clvclutils::GetShortHintW(text);
    info->HintStr = Clstrutils::CreateUnicodeHintString(text);
}
