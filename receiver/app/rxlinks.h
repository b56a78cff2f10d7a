// What the receiver state needs of the main window and its controls, as interfaces the window
// implements: the receive pane, the message tree, the window's message boxes, status bar and
// Start/Stop button, and the zoom of the picture viewer.
//
// The receiver state (TRxReceiver) holds a pointer to each; a link that is not set is skipped (no
// pane: the text goes only to the raw log and the framer; no tree: nothing is listed; no view:
// nothing is shown). Everything is called on the window thread.
#pragma once

#include "platform/rtl/system.h"

// The receive pane RxMemo.
class TRxPane {
public:
    virtual ~TRxPane() = default;
    // Appends P (one character, or "\r\n" for a line end) at the end of the text without moving the
    // view of a user who scrolled back and without losing a selection; a pane that shows the end
    // scrolls the new text into view. An empty P changes no text, but the view and selection rules
    // still run.
    virtual void AppendText(const AnsiString& P) = 0;
    // Empties the pane.
    virtual void Clear() = 0;
    // The number of characters of the text, each line break counted as two (CR LF).
    virtual int32_t GetCharCount() = 0;
    // The whole text with CR LF line breaks (GetCharCount characters).
    virtual AnsiString GetText() = 0;
};

// An item of the message tree as the tree hands it out; the receiver only passes it back.
struct TRxTreeNodeTag;
using TRxTreeNode = TRxTreeNodeTag*;

// The message tree TreeView1: the operations of the tree control, its item collection and its
// items that the message store uses to file a new entry. Items are kept in the order the receiver
// inserts them; the tree never sorts by itself.
class TRxMessageTree {
public:
    virtual ~TRxMessageTree() = default;

    // The focused item, or null when there is none.
    virtual TRxTreeNode GetFocused() = 0;
    // Makes the item the focused and selected one (raises no selection-change notification).
    virtual void SetFocused(TRxTreeNode Item) = 0;

    // Removes every item; nothing is focused afterwards.
    virtual void Clear() = 0;

    // The number of root-level items, and the one at Index (0-based, in display order).
    virtual int32_t GetRootCount() = 0;
    virtual TRxTreeNode GetRootItem(int32_t Index) = 0;
    // A new item with Text appended as the last sibling of Item (null: the last root-level item).
    virtual TRxTreeNode Add(TRxTreeNode Item, const WideString& Text) = 0;
    // A new item appended as the last child of Item (null: at root level).
    virtual TRxTreeNode AddChild(TRxTreeNode Item, const WideString& Text) = 0;
    // A new item directly before Item under the same parent (null: the first root-level item).
    virtual TRxTreeNode Insert(TRxTreeNode Item, const WideString& Text) = 0;
    // A new item directly after Item under the same parent (null: the first root-level item).
    virtual TRxTreeNode InsertAfter(TRxTreeNode Item, const WideString& Text) = 0;

    // The item's text, its number of children and the child at Index (0-based).
    virtual WideString GetText(TRxTreeNode Item) = 0;
    virtual int32_t GetCount(TRxTreeNode Item) = 0;
    virtual TRxTreeNode GetItems(TRxTreeNode Item, int32_t Index) = 0;
    // The item's parent; null for a root-level item.
    virtual TRxTreeNode GetParent(TRxTreeNode Item) = 0;
    // The picture shown before the text: the receiver stores the file kind in it (-1: none, as the
    // date items have).
    virtual void SetImageIndex(TRxTreeNode Item, int32_t Index) = 0;
    virtual int32_t GetImageIndex(TRxTreeNode Item) = 0;

    // The window's selection-change handler: the viewer follows the focused item.
    virtual void AfterSelectionChange() = 0;

    // Whether the item's row is on the screen now, wholly or in part (a tree that is not shown: no).
    virtual bool IsInView(TRxTreeNode Item) {
        (void)Item;
        return false;
    }
    // Scrolls the tree, when the item's row is not on the screen, so that it is the last row shown.
    virtual void ScrollIntoView(TRxTreeNode Item) { (void)Item; }
};

// The main window's own outputs.
class TRxView {
public:
    virtual ~TRxView() = default;
    // A plain message box with an OK button only (errors such as "File Write Error!" under
    // "File Error").
    virtual void ShowMessage(const AnsiString& Text, const AnsiString& Caption) = 0;
    // The text of one panel of the status bar StatusBar1.
    virtual void SetStatusText(int32_t Panel, const AnsiString& Text) = 0;
    // The caption and enabled state of StartStopButton.
    virtual void SetStartStopButton(const AnsiString& Caption, bool Enabled) = 0;
};

// The zoom of the picture viewer PxImageView1, a percentage (100 at creation).
class TRxImageView {
public:
    virtual ~TRxImageView() = default;
    // Does nothing when Zoom is 0 or less or equal to the current zoom; otherwise zooms about the
    // centre of the view.
    virtual void SetZoom(double Zoom) = 0;
    virtual double GetZoom() = 0;
};
