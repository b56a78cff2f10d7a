// The header's one layout step. EnsureLayout places every shown section: its face and the room inside
// the edges, the expand, lookup and filter signs, the sort mark, the picture and the caption, each where
// painting draws it; hit testing finds the signs in the same rectangles. The pictures the program names
// for sections without an own image (OnPictureNeeded) are asked for here or by a measure, never while
// painting, and kept until the layout goes due or the section's look or the image list changes;
// captions are measured here and kept while their text and the font stay (an HTML caption, with the
// pictures of its image tags (OnHTMLImageNeeded), until the layout goes due too).
//
// The layout runs again when the parts say it is due (ScheduleLayout, a change that asked for it, every
// request to repaint the header) and when anything it was made from changed (the sections' values, the
// options, the scroll place, the mouse's part, the client size and the font), so painting never draws a
// layout older than the header.
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"

#include <algorithm>

TRect TCustomClHeader::FaceRoom(TRect R, bool Pressed, bool Flat, const TFaceEdge& Edge) {
    if (Pressed) {
        R.Right -= 1;
        R.Bottom -= 1;
        if (Flat) {
            Edge(R, BDR_SUNKENOUTER, BF_RECT);
        } else {
            Edge(R, BDR_SUNKENINNER, BF_TOPLEFT);
            Edge(R, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
        }
        Types::InflateRect(R, -1, -1);
        Types::OffsetRect(R, 1, 1);
    } else if (Flat) {
        Edge(R, BDR_RAISEDINNER, BF_RECT);
    } else {
        Edge(R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        R.Right -= 1;
        R.Bottom -= 1;
        Edge(R, BDR_RAISEDINNER, BF_TOPLEFT);
        R.Left += 1;
        R.Top += 1;
        Edge(R, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
        R.Right -= 1;
        R.Bottom -= 1;
    }
    R.Left += 1;
    R.Top += 1;
    R.Bottom -= 1;
    return R;
}

TClHeaderLayoutInputs TCustomClHeader::LayoutInputs() {
    TClHeaderLayoutInputs in;
    in.Windowed = HandleAllocated();
    // Without a window there is no border: the client is the control (asking for the client size would
    // make the window).
    in.Client = in.Windowed ? TSize{GetClientWidth(), GetClientHeight()} : TSize{GetWidth(), GetHeight()};
    in.Themed = IsThemeApplied();
    const TFont* font = GetFont();
    in.Font = TClCellFont{font->GetName(), font->GetHeight(), font->GetStyle(), uint8_t(font->GetCharset())};
    in.Color = GetColor();
    in.FontColor = font->GetColor();
    in.Look = FParts.Options().Look;
    in.Scroll = FParts.State().Scroll;
    in.Pressed = FParts.State().Mouse.Pressed ? FParts.State().Mouse.PressedSection : nullptr;
    in.Hot = FParts.State().Mouse.HotSection;
    in.Dragged = FParts.State().Mouse.DragSection;
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        const TClHeaderSection* s = FSections->GetSectionByPos(i);
        in.Order.push_back(const_cast<TClHeaderSection*>(s));
        in.Values.push_back(s->GetValues());
        in.Links.push_back(s->GetLinks());
    }
    return in;
}

void TCustomClHeader::EnsureLayout() {
    const bool due = FParts.LayoutDue();
    if (!due && LayoutInputs() == FParts.Layout().Inputs) return;
    // What a paint shows is laid out before it begins. The header finds by itself what is stale: the
    // layout is made again when it is due or anything it was made from differs. No longer due from here
    // on, so that a handler that reads the layout meanwhile does not start the asking over.
    TClHeaderLayout& layout = FParts.LayingOut();
    // Due: the program is asked for its pictures again (unless a measure did since the layout went due).
    FreshenPictures(layout, due);
    layout.PicturesAsked = false;
    AskPictures(layout);
    TClHeaderLayoutInputs inputs = LayoutInputs();
    const TClHeaderLayoutInputs& old = layout.Inputs;
    if (!(inputs.Font == old.Font) || inputs.Color != old.Color || inputs.FontColor != old.FontColor)
        layout.Captions.clear();
    layout.Inputs = std::move(inputs);
    MeasureCaptions(layout);
    PlaceSections(layout);
}

const TClSectionLayout* TCustomClHeader::SectionLayout(const TClHeaderSection* Section) {
    EnsureLayout();
    for (const TClSectionLayout& l : FParts.Layout().Sections)
        if (l.Section == Section) return &l;
    return nullptr;
}

void TCustomClHeader::AskPictures(TClHeaderLayout& Layout) {
    if (!FParts.Options().Look.Images) return;
    std::vector<TClHeaderSection*> asking;
    for (int32_t i = 0; i < FSections->GetCount(); ++i)
        if (TClHeaderSection* s = FSections->GetSectionByPos(i); s->GetVisible() && s->GetImageIndex() == -1)
            asking.push_back(s);
    for (TClHeaderSection* s : asking) {
        // A handler may have deleted a section, or answered for it already through a nested layout.
        if (FSections->IndexOfSection(s) < 0 || KnownPicture(s)) continue;
        AskPicture(Layout, s);
    }
}

void TCustomClHeader::FreshenPictures(TClHeaderLayout& Layout, bool Due) {
    if (!Due || Layout.PicturesAsked) return;
    Layout.Pictures.clear();
    // An HTML caption holds the pictures of its image tags as the program gave them when it was
    // prepared: it is prepared (and the program asked) again with the sections' pictures.
    std::erase_if(Layout.Captions, [](const auto& Kept) { return Kept.second.HTML; });
}

const TClHeaderPicture* TCustomClHeader::KnownPicture(const TClHeaderSection* Section) const {
    auto found = FParts.Layout().Pictures.find(Section->GetIntTag());
    if (found == FParts.Layout().Pictures.end()) return nullptr;
    const TClHeaderPicture& known = found->second;
    return known.Images == FParts.Options().Look.Images && known.Look == Section->GetValues().Look ? &known
                                                                                                   : nullptr;
}

int32_t TCustomClHeader::AskPicture(TClHeaderLayout& Layout, TClHeaderSection* Section) {
    int32_t tag = Section->GetIntTag();
    // Noted before the handler runs, so that a layout or measure inside it does not ask again.
    Layout.Pictures[tag] = TClHeaderPicture{-1, Section->GetValues().Look, FParts.Options().Look.Images};
    int32_t index = DoGetPicture(Section);
    if (auto found = Layout.Pictures.find(tag); found != Layout.Pictures.end()) found->second.Index = index;
    return index;
}

int32_t TCustomClHeader::PictureFor(TClHeaderSection* Section) {
    if (Section->GetImageIndex() != -1) return Section->GetImageIndex();
    if (const TClHeaderPicture* known = KnownPicture(Section); known && !FParts.LayoutDue())
        return known->Index;
    // A measure asks the program as the layout step does, and keeps the answer with the layout's, which
    // stays due when it was: the step that follows asks for the other sections, not for this one again.
    const bool due = FParts.LayoutDue();
    TClHeaderLayout& layout = FParts.LayingOutPart();
    FreshenPictures(layout, due);
    if (due) layout.PicturesAsked = true;
    if (const TClHeaderPicture* known = KnownPicture(Section)) return known->Index;
    return AskPicture(layout, Section);
}

int32_t TCustomClHeader::SectionPicture(const TClHeaderSection* Section) const {
    if (Section->GetImageIndex() != -1) return Section->GetImageIndex();
    auto found = FParts.Layout().Pictures.find(Section->GetIntTag());
    return found != FParts.Layout().Pictures.end() ? found->second.Index : -1;
}

void TCustomClHeader::MeasureCaptions(TClHeaderLayout& Layout) {
    // Captions are measured on the window's canvas: a header without a window keeps none yet (its
    // inputs change when the window is made).
    if (!Layout.Inputs.Windowed) {
        Layout.Captions.clear();
        return;
    }
    std::map<int32_t, TClCellText> kept;
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* s = FSections->GetSectionByPos(i);
        if (!s->GetVisible() || s->GetStyle() != ElhsText) continue;
        auto found = Layout.Captions.find(s->GetIntTag());
        TClCellText caption;
        if (found != Layout.Captions.end() && found->second.Text == s->GetText()) {
            caption = std::move(found->second);
        } else {
            caption.Text = s->GetText();
            caption.Font = Layout.Inputs.Font;
            caption.HTML = Cltree::IsHTMLText(caption.Text);
            if (caption.HTML) {
                TClHTMLRender* render = FRender.get();
                caption.OwnData.reset(render->CreateData(),
                                      [render](TClHTMLData* Data) { render->DestroyData(Data); });
                caption.Data = caption.OwnData.get();
                MeasureCaption(caption.Text, false, caption.Data);
                caption.Size = TSize{caption.Data->TextWidth, caption.Data->TextHeight};
            } else {
                caption.Size = MeasureCaption(caption.Text, false);
            }
        }
        kept.emplace(s->GetIntTag(), std::move(caption));
    }
    Layout.Captions = std::move(kept);
}

void TCustomClHeader::PlaceSections(TClHeaderLayout& Layout) {
    const TSize client = Layout.Inputs.Client;
    const int32_t leftPos = FParts.State().Scroll.LeftPos;
    TClHeaderSection* locked = FParts.State().Scroll.LockedSection;
    Layout.Sections.clear();
    auto place = [&](TClHeaderSection* Section, int32_t Shift) {
        int32_t left = Section->GetLeft() - Shift;
        Layout.Sections.push_back(
            LayoutSection(Section, TRect{left, 0, left + Section->GetWidth(), client.cy}, false));
    };
    // By Index; the locked section does not scroll and is painted last, over the sections that
    // scrolled under it.
    for (int32_t i = 0; i < FSections->GetCount(); ++i)
        if (TClHeaderSection* s = FSections->GetSection(i); s && s->GetVisible() && s != locked)
            place(s, leftPos);
    if (locked && locked->GetVisible()) place(locked, 0);
    Layout.EmptyArea = TRect{GetColumnsWidth() - leftPos, 0, client.cx, client.cy};
}

TClSectionLayout TCustomClHeader::LayoutSection(TClHeaderSection* Section, const TRect& R,
                                                bool ForDragImage) const {
    const TClHeaderMouseState& m = FParts.State().Mouse;
    const TClSectionLook& look = Section->GetValues().Look;
    const TClHeaderLook& options = FParts.Options().Look;
    TClSectionLayout l;
    l.Section = Section;
    l.Rect = R;
    l.ButtonDown = Section == m.PressedSection && m.Pressed;
    l.Pressed = l.ButtonDown || (Section == m.DragSection && !ForDragImage);
    l.Hot = !l.Pressed && (Section == m.HotSection || (Section == m.DragSection && ForDragImage));
    l.Face = look.ParentColor ? GetColor() : look.Color;
    if (ForDragImage) l.Face = DarkenedFace(l.Face, 252);
    l.Room = FParts.Layout().Inputs.Themed
                 ? R
                 : FaceRoom(R, l.Pressed, options.Flat, [](const TRect&, UINT, UINT) {});

    // The signs stand at the right end, 4 pixels in from the room's edge, the expand sign above the
    // lookup sign, the filter sign left of them.
    TRect r = l.Room;
    r.Right -= 4;
    if ((look.Expandable || look.LookupEnabled) && r.Left + 5 < r.Right - 2) {
        if (look.Expandable) {
            l.ExpandDir = look.Expanded ? eadLeft : eadRight;
            l.ExpandSign =
                Clvclutils::ArrowGlyphRect(l.ExpandDir, TRect{r.Right - 5, r.Top, r.Right, r.Top + 7});
        }
        // The point picture's dots are on its third row: a box that ends above it shows nothing.
        TRect point{r.Right - 5, r.Top + 10, r.Right, std::min(r.Top + 14, r.Bottom)};
        if (look.LookupEnabled && Clheader::ClHeaderPointBmp && point.Height() > 2) l.LookupSign = point;
        r.Right -= 8;
    }
    TRect t = r;
    bool sortMark = look.SortMode != hsmNone && look.ShowSortMark;
    if (look.FilterEnabled && r.Left + 5 < r.Right - 4) {
        l.FilterCorners = {TPoint{r.Right - 4, r.Top + 10}, TPoint{r.Right, r.Top + 10},
                           TPoint{r.Right - 2, std::min(r.Top + 14, r.Bottom)}};
        int32_t top = std::min(l.FilterCorners[0].Y, l.FilterCorners[2].Y);
        int32_t bottom = std::max(l.FilterCorners[0].Y, l.FilterCorners[2].Y);
        l.FilterSign = TRect{r.Right - 4, top, r.Right + 1, bottom + 1};
        l.FilterColor = look.FilterIsActive ? options.ActiveFilterColor : options.FilterColor;
        if (!sortMark) t.Right -= 6;
    }
    if (sortMark) {
        if (t.Right - 8 < t.Left + 5) {
            // No room for the mark.
            t.Right = t.Left + 5;
        } else {
            t.Right -= 9;
            int32_t middle = (t.Bottom - r.Top) / 2 + r.Top;
            l.SortMark = TRect{t.Right, middle - 3, t.Right + 9, middle + 3};
            l.DescendingMark = (look.SortMode == hsmAscend) == options.InvertSortArrows;
            t.Right -= 3;
        }
    }
    LayoutContent(l, t);
    return l;
}

// The content in T: an owner-drawn section gets T (and a picture right-aligned at its left); a picture
// section its picture centred; a text section the picture on the left, the caption, or the picture after
// the caption. Each part stops where the room runs out.
void TCustomClHeader::LayoutContent(TClSectionLayout& L, TRect T) const {
    T.Left += 5;
    if (T.Right < T.Left) return;
    L.ContentShown = true;
    L.Content = T;
    const TClHeaderSection* s = L.Section;
    const TClSectionLook& look = s->GetValues().Look;
    TCustomImageList* images = FParts.Options().Look.Images;
    // A picture at T's left (vertically centred) or centred in T, as much of it as T shows; T's left
    // moves past it.
    auto placeImage = [&](bool Centred) {
        int32_t index = SectionPicture(s);
        if (!images || index < 0 || index >= images->GetCount()) return;
        int32_t w = images->GetWidth(), h = images->GetHeight();
        int32_t x = T.Left, y = (T.Bottom + T.Top + 1) / 2 - h / 2;
        if (Centred) {
            x = std::max((T.Right - T.Left + 1) / 2 + T.Left - w / 2, T.Left);
            y = (T.Bottom - T.Top + 1) / 2 + T.Top - h / 2;
        }
        L.ImageIndex = index;
        L.Image = TRect{x, y, x + w, y + h};
        L.ImageShown = std::min(w, T.Right - x);
        T.Left += w;
    };
    switch (look.Style) {
    case ElhsOwnerDraw:
        if (look.PictureAlign == hsaRight) placeImage(false);
        return;
    case ElhsPictureOnly:
        placeImage(true);
        return;
    case ElhsText:
        break;
    }
    if (look.PictureAlign == hsaLeft) placeImage(false);
    if (T.Right < T.Left) return;

    auto cached = FParts.Layout().Captions.find(s->GetIntTag());
    TClCellText& caption = L.Caption;
    if (cached != FParts.Layout().Captions.end()) {
        caption = cached->second;
    } else {
        caption.Text = look.Text;
        caption.HTML = Cltree::IsHTMLText(look.Text);
    }
    const TClHeaderLook& options = FParts.Options().Look;
    TClSAlignment align = look.Alignment;
    if (options.RightAlignedText && align != hsaCenter) align = align == hsaLeft ? hsaRight : hsaLeft;
    uint32_t flags = DT_NOPREFIX;
    flags |= align == hsaCenter ? DT_CENTER : align == hsaRight ? DT_RIGHT : DT_LEFT;
    flags |= look.TextLayout == tlCenter ? DT_VCENTER : look.TextLayout == tlBottom ? DT_BOTTOM : DT_TOP;
    if (options.RightAlignedText) flags |= DT_RTLREADING;
    if (options.WrapCaptions)
        flags |= DT_WORDBREAK;
    else if (look.Text.find(u"\r\n") == WideString::npos)
        flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    caption.Format = flags;
    caption.Place = T;
    caption.Box = T;
    caption.Shown = true;
    L.TextColor = look.ParentColor ? FParts.Layout().Inputs.FontColor : look.FontColor;
    // The hot section's caption is highlighted and underlined, unless a visual style shows the look.
    if (L.Hot && !FParts.Layout().Inputs.Themed) {
        L.TextColor = clHighlight;
        L.Underlined = true;
    }
    T.Left += caption.Size.cx + 3;
    if (T.Right < T.Left) return;
    if (look.PictureAlign == hsaRight) placeImage(false);
}
