// In-place editing of a tree's cells: the abstract editor that an application derives its editors from
// (TClTreeInplaceEditor), and the tree's list of registered editors (TClTreeInplaceManager).
//
// The tree decides when an edit starts (a second click on a cell, a double click with DblClickMode
// dcmEdit, or EditItem), which field type the cell has, which editor takes it, where the editor shows
// and what is written back; the editor only shows itself over CellRect and ends the edit with
// CompleteOperation:
//
//     class TMyEditor : public TClTreeInplaceEditor {           // an edit box, a combo box ...
//         bool GetVisible() override { return FBox->GetVisible(); }
//         void DoStartOperation() override { ...show FBox over GetCellRect() with GetValueAsText()... }
//         void DoStopOperation(bool Focus) override { ...hide FBox...;
//         TClTreeInplaceEditor::DoStopOperation(Focus); }
//         // What the box holds now: an edit the tree ends accepted (a press on the header, a parent
//         // closing, a scroll) keeps what was typed so far, as Enter does.
//         WideString CurrentValueAsText() override { return FBox->GetText(); }
//         // on Enter: CompleteOperation(true); on Escape: CompleteOperation(false)
//     };
//     editor->SetTypes(TClFieldTypes{sftText});
//     editor->SetTree(tree);                                     // registers it with the tree
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_types.h"
#include "platform/gui/controlparts.h"

#include <functional>

class TCustomClTree;

using TInplaceOperationEvent = std::function<void(TObject* Sender, bool& DefaultConversion)>;
using TInplaceAfterOperationEvent =
    std::function<void(TObject* Sender, bool& Accepted, bool& DefaultConversion)>;
using TInplaceValidationEvent = std::function<void(TObject* Sender, bool& InputValid)>;

// What an editor can edit and puts into an empty value.
struct TClTreeInplaceEditorOptions {
    TClFieldTypes Types;
    WideString DefaultValueAsText;
    bool operator==(const TClTreeInplaceEditorOptions&) const = default;
};

// The tree the editor serves, and the edit in hand (set by the tree before StartOperation).
struct TClTreeInplaceEditorState {
    TCustomClTree* Tree = nullptr;
    bool Editing = false;
    TClTreeItem* Item = nullptr;
    WideString ValueAsText;
    int32_t SectionIndex = -1;
    TClFieldType FieldType = sftText;
    // Where the editor shows, in the view's client coordinates.
    TRect CellRect;
    // The tree's form had a focused control when the edit ended.
    bool RefocusTree = false;
    bool operator==(const TClTreeInplaceEditorState&) const = default;
};

struct TClTreeInplaceEditorEvents {
    TEventSlot<TInplaceOperationEvent> OnBeforeOperation;
    TEventSlot<TInplaceAfterOperationEvent> OnAfterOperation;
    TEventSlot<TInplaceValidationEvent> OnValidateResult;
    bool operator==(const TClTreeInplaceEditorEvents&) const = default;
};

using TClTreeInplaceEditorParts = TControlParts<TClTreeInplaceEditorOptions, TClTreeInplaceEditorState,
                                                TNoPart, TClTreeInplaceEditorEvents>;

// An editor of tree cells: derived editors supply GetVisible and DoStartOperation and end the edit with
// CompleteOperation. Its fields are its parts (controlparts.h); it draws nothing of its own, so a change
// is only marked as the editor's.
class TClTreeInplaceEditor : public TComponent {
public:
    explicit TClTreeInplaceEditor(TComponent* AOwner);
    // Leaves its tree (a running edit is cancelled first).
    ~TClTreeInplaceEditor() override;
    AnsiString ClassName() const override { return "TClTreeInplaceEditor"; }

    // The tree the editor serves; setting it moves the editor's registration to that tree.
    const TClTreeInplaceEditorParts& GetParts() const { return FParts; }
    TCustomClTree* GetTree() const { return FParts.State().Tree; }
    void SetTree(TCustomClTree* Value);
    TClFieldTypes GetTypes() const { return FParts.Options().Types; }
    void SetTypes(TClFieldTypes Value) { FParts.Set(KELVOR_PART(Options.Types), Value, "SetTypes", pcNone); }
    const WideString& GetDefaultValueAsText() const { return FParts.Options().DefaultValueAsText; }
    void SetDefaultValueAsText(const WideString& Value) {
        FParts.Set(KELVOR_PART(Options.DefaultValueAsText), Value, "SetDefaultValueAsText", pcNone);
    }

    // The edit in hand (set by the tree before StartOperation).
    bool GetEditing() const { return FParts.State().Editing; }
    TClTreeItem* GetItem() const { return FParts.State().Item; }
    void SetItem(TClTreeItem* Value) { FParts.Set(KELVOR_PART(State.Item), Value, "SetItem", pcNone); }
    const WideString& GetValueAsText() const { return FParts.State().ValueAsText; }
    void SetValueAsText(const WideString& Value) {
        FParts.Set(KELVOR_PART(State.ValueAsText), Value, "SetValueAsText", pcNone);
    }
    int32_t GetSectionIndex() const { return FParts.State().SectionIndex; }
    void SetSectionIndex(int32_t Value) {
        FParts.Set(KELVOR_PART(State.SectionIndex), Value, "SetSectionIndex", pcNone);
    }
    TClFieldType GetFieldType() const { return FParts.State().FieldType; }
    void SetFieldType(TClFieldType Value) {
        FParts.Set(KELVOR_PART(State.FieldType), Value, "SetFieldType", pcNone);
    }
    // Where the editor shows, in the view's client coordinates.
    const TRect& GetCellRect() const { return FParts.State().CellRect; }
    void SetCellRect(const TRect& Value) {
        FParts.Set(KELVOR_PART(State.CellRect), Value, "SetCellRect", pcNone);
    }
    bool GetRefocusTree() const { return FParts.State().RefocusTree; }

    const TInplaceOperationEvent& GetOnBeforeOperation() const {
        return FParts.Events().OnBeforeOperation.Get();
    }
    void SetOnBeforeOperation(TInplaceOperationEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnBeforeOperation), std::move(Value), "SetOnBeforeOperation");
    }
    const TInplaceAfterOperationEvent& GetOnAfterOperation() const {
        return FParts.Events().OnAfterOperation.Get();
    }
    void SetOnAfterOperation(TInplaceAfterOperationEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnAfterOperation), std::move(Value), "SetOnAfterOperation");
    }
    const TInplaceValidationEvent& GetOnValidateResult() const {
        return FParts.Events().OnValidateResult.Get();
    }
    void SetOnValidateResult(TInplaceValidationEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnValidateResult), std::move(Value), "SetOnValidateResult");
    }

    // Whether the editor is shown.
    virtual bool GetVisible() = 0;
    // Puts the editor's window where it can show over the tree (nothing in the base).
    virtual void SetEditorParent() {}
    // The start of an edit: the before-operation event (an empty value takes DefaultValueAsText when
    // the handler keeps the default conversion), then the editor shows itself.
    virtual void StartOperation();
    // The end of an edit: an accepted one takes the editor's current value first; the after-operation
    // event (which may turn Accepted), the editor hides, and the tree writes the value back (accepted)
    // or drops it.
    virtual void CompleteOperation(bool Accepted);
    // The value the editor holds now, as text (what the user has typed so far); the base answers
    // ValueAsText, so an editor that keeps ValueAsText up to date needs nothing more.
    virtual WideString CurrentValueAsText() { return GetValueAsText(); }
    virtual void TriggerBeforeOperation(bool& DefaultConversion);
    virtual void TriggerAfterOperation(bool& Accepted, bool& DefaultConversion);
    // Raises OnValidateResult; derived editors call it before they accept.
    virtual void TriggerValidateResult(bool& InputValid);
    // The tree's list of editors goes (with its tree): a running edit is cancelled, the tree forgotten.
    void ManagerGone();

protected:
    // Shows the editor over CellRect with ValueAsText.
    virtual void DoStartOperation() = 0;
    // Hides the editor; the base gives the keyboard focus back to the tree's view when the form had a
    // focused control (RefocusTree) and the view can take it.
    virtual void DoStopOperation(bool Focus);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Leaves the tree's manager (and forgets the tree).
    void Unregister();

    TClTreeInplaceEditorParts FParts{this, nullptr};
};

// The tree's registered editors, in the order they registered.
class TClTreeInplaceManager : public TComponent {
public:
    explicit TClTreeInplaceManager(TComponent* AOwner);
    // Tells the editors that it goes (they forget the tree).
    ~TClTreeInplaceManager() override;
    AnsiString ClassName() const override { return "TClTreeInplaceManager"; }

    void RegisterEditor(TClTreeInplaceEditor* Editor);
    void UnregisterEditor(TClTreeInplaceEditor* Editor);
    // The first registered editor whose Types hold FieldType (nil: none).
    TClTreeInplaceEditor* GetSuitableEditor(TClFieldType FieldType) const;
    int32_t GetCount() const { return FEditors.GetCount(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TClList FEditors;
};

// Where in-place editing stands in the view: idle, armed (the edit timer runs for PendingItem) or
// editing (Editor set, for Item).
struct TClViewEditState {
    TClTreeInplaceEditor* Editor = nullptr;
    TClTreeItem* Item = nullptr;
    // The edited cell's left and right edges in the view when the edit started (past the view's
    // edges where the cell runs to them): the box was put there.
    int32_t CellLeft = 0;
    int32_t CellRight = 0;
    TClTreeItem* PendingItem = nullptr;
    int32_t PendingColumn = -1;
    bool operator==(const TClViewEditState&) const = default;
};

// The incremental search: the text typed so far, and whether a character came during the running
// period of the time-out timer.
struct TClViewSearchState {
    AnsiString Text;
    bool KeepAlive = false;
    bool operator==(const TClViewSearchState&) const = default;
};
