// Dragging the tree's items: the events of drags between programs (OLE) and of the drop target, and the
// tree's framework drag object, whose cursors tell a refused drop, a move and a copy (Ctrl held).
//
// A drag of items starts in the view once the left button has moved 5 pixels from its press over a
// selected row: with DragType dtDelphi or dtBoth the framework's drag (OnStartDrag, OnDragOver,
// OnDragDrop, OnEndDrag), with dtOLE the system's drag loop with the data object and drop source that
// OnOleDragStart supplies. While DragType is not dtDelphi the view is also a drop target for other
// programs (OnOleTargetDrag, OnOleTargetDrop).
#pragma once

#include "controls/foundation/cldragdrop.h"
#include "controls/tree/cltree_item.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <functional>

// The row under a drag changed: Item (nil: none), its rectangle and the point, in tree coordinates.
using TClTreeDragTargetChangeEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, TRect ItemRect, int X, int Y)>;
// An OLE drag of the items starts: the handler supplies the data and the drop source (both, or there is
// no drag) and the effects it allows.
using TClTreeOleDragStartEvent = std::function<void(TObject* Sender, IDataObject*& dataObj,
                                                    IDropSource*& dropSource, TDragTypes& dwOKEffects)>;
// The OLE drag ended with the effect the target took and the drag loop's result.
using TClTreeOleDragFinishEvent = std::function<void(TObject* Sender, TDragType dwEffect, HRESULT Result)>;
// An OLE drag enters, moves over or leaves the tree (points in tree coordinates), or drops on it.
using TClTreeOleTargetDragEvent =
    std::function<void(TObject* Sender, TDragState State, TOleDragObject* Source, TShiftState Shift, int X,
                       int Y, TDragType& DragType)>;
using TClTreeOleTargetDropEvent = std::function<void(TObject* Sender, TOleDragObject* Source,
                                                     TShiftState Shift, int X, int Y, TDragType& DragType)>;

struct TClTreeDragEvents {
    TEventSlot<TClTreeDragTargetChangeEvent> OnDragTargetChange;
    TEventSlot<TClTreeOleDragStartEvent> OnOleDragStart;
    TEventSlot<TClTreeOleDragFinishEvent> OnOleDragFinish;
    TEventSlot<TClTreeOleTargetDragEvent> OnOleTargetDrag;
    TEventSlot<TClTreeOleTargetDropEvent> OnOleTargetDrop;
    bool operator==(const TClTreeDragEvents&) const = default;
};

// The tree's drag object (its control is the tree), made when OnStartDrag supplies none; it frees itself
// when the drag is finished.
class TClTreeDragObject : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
    AnsiString ClassName() const override { return "TClTreeDragObject"; }
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;
    // Over a tree: crDragRefused when the drop is refused, else crDragCopy while Ctrl is held and
    // crDragMove without it. Any other control: the framework's cursor.
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
};

namespace Cltree {

// The drop effects of a set of drag types, and the drag type of the effect a drag took (copy, then
// link, then move: the last bit found wins; none without one).
DWORD DropEffectsOf(TDragTypes Types);
TDragType DragTypeOfEffect(DWORD Effect);

} // namespace Cltree
