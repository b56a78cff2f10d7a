// The message viewer right of the message tree: a stored text in MessageMemo, a stored picture in
// PxImageView1 with its zoom buttons, a voice message as a note with the text of its alert; the
// tree's popup menu with "Edit image", opening files with the desktop's applications, and the Help
// menu.
#include "receiver/app/rxform.h"

#include "controls/tree/cltree.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pximageview.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"
#include "platform/shell/shellapi.h"
#include "receiver/app/rxform_links.h"

#include <cmath>
#include <cstdio>

using namespace Sysutils;
using namespace Rxstore;

namespace {

// The status panel that shows the viewer's file.
constexpr int32_t ViewerPanel = TRxReceiver::SavePanel;
// Texts are read in pieces of this size; a piece ends at its first NUL byte.
constexpr size_t TextPiece = 256;
// The help file beside the program.
constexpr const char* HelpFileName = "KELVOR.CHM";

// A store path without its "Messages\" folder.
AnsiString BareName(const AnsiString& Path) {
    const size_t prefix = std::char_traits<char>::length(MessagesFolder) + 1;
    return Path.size() > prefix ? Path.substr(prefix) : Path;
}

// Appends a file's bytes to Text, read in pieces each taken up to its first NUL byte (the memo holds
// no NUL). False when the file cannot be opened (Text unchanged); Failed is set when reading or
// closing it failed.
bool AppendFileText(const AnsiString& Path, AnsiString& Text, bool& Failed) {
    std::FILE* f = std::fopen(NativePath(Path).c_str(), "rb");
    Failed = false;
    if (!f) return false;
    char piece[TextPiece];
    size_t n = 0;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        Text.append(piece, strnlen(piece, n));
    Failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0) Failed = true;
    return true;
}

} // namespace

// ---- Building ----

void TRxForm::BuildViewer() {
    MessageMemo = new TStyleMemo(this);
    MessageMemo->SetName("MessageMemo");
    MessageMemo->SetParent(Panel2);
    MessageMemo->SetAlign(alClient);
    SetUpPane(MessageMemo);
    MessageMemo->SetOnMouseDown(
        [this](TObject* s, TMouseButton b, TShiftState k, int x, int y) { RxMemoMouseDown(s, b, k, x, y); });
    MessageMemo->SetOnDblClick([this](TObject* s) { TreeView1DblClick(s); });

    // The tree's popup menu, also that of the picture.
    TreePopupMenu = new TPopupMenu(this);
    TreePopupMenu->SetName("TreePopupMenu");
    Open1 = Menus::NewItem(
        "Open", 0, false, true, [this](TObject* s) { TreeView1DblClick(s); }, 0, "Open1");
    OpeninRXwindow1 = Menus::NewItem(
        "Edit image", 0, false, true, [this](TObject* s) { OpeninRXwindow1Click(s); }, 0, "OpeninRXwindow1");
    Delete1 = Menus::NewItem(
        "Delete", 0, false, true, [this](TObject* s) { Delete1Click(s); }, 0, "Delete1");
    TreePopupMenu->GetItems()->Add(Open1);
    TreePopupMenu->GetItems()->Add(Delete1);
    TreePopupMenu->GetItems()->Add(OpeninRXwindow1);
    TreePopupMenu->SetOnPopup([this](TObject* s) { TreePopupMenuPopup(s); });
    TreeView1->SetPopupMenu(TreePopupMenu);

    // The picture pane takes the memo's place while a picture is shown.
    PxImageView1 = new TPxImageView(this);
    PxImageView1->SetName("PxImageView1");
    PxImageView1->SetParent(Panel2);
    PxImageView1->SetAlign(alClient);
    PxImageView1->SetCenter(false);
    PxImageView1->SetVisible(false);
    PxImageView1->SetPopupMenu(TreePopupMenu);
    PxImageView1->SetOnDblClick([this](TObject* s) { TreeView1DblClick(s); });
    PxImageIO2 = new TPxImageIO(this);
    PxImageIO2->SetName("PxImageIO2");
    PxImageIO2->SetAttachedPxImage(PxImageView1);
    PxImageIO2->SetBackground(clBtnFace);

    // The zoom buttons at the right of the tool panel; they work only while a picture is shown.
    auto zoomButton = [this](int Left, const char* Name, const char* Caption) {
        auto* b = new TSpeedButton(this);
        b->SetName(Name);
        b->SetParent(ToolPanel);
        b->SetBounds(Left, 3, 30, 24);
        b->SetCaption(Caption);
        b->SetHint("Scale");
        b->SetEnabled(false);
        return b;
    };
    MminusBtn1 = zoomButton(486, "MminusBtn1", "M-");
    MminusBtn1->SetOnClick([this](TObject* s) { MminusBtn1Click(s); });
    MplusBtn1 = zoomButton(518, "MplusBtn1", "M+");
    MplusBtn1->SetOnClick([this](TObject* s) { MplusBtn1Click(s); });
}

void TRxForm::BuildHelpMenu() {
    // Each item has a letter of its own (underlined; it chooses the item while the menu is open).
    HelpContents1 = Menus::NewItem(
        "&Contents", 0, false, true, [this](TObject* s) { HelpContents1Click(s); }, 0, "HelpContents1");
    Contactus1 = Menus::NewItem(
        "Contact &us", 0, false, true, [this](TObject* s) { Contactus1Click(s); }, 0, "Contactus1");
    About1 = Menus::NewItem(
        "&About", 0, false, true, [this](TObject* s) { About1Click(s); }, 0, "About1");
    Help1 = Menus::NewSubMenu("&Help", 0, "Help1", {HelpContents1, Contactus1, Menus::NewLine(), About1});
    Help1->SetOnClick([this](TObject* s) { MenuOpened(s); });
    MainMenu1->GetItems()->Add(Help1);
}

TRxMessageTree& TRxForm::GetMessageTree() const {
    return *FTreeLink;
}

// ---- Showing the focused item ----

void TRxForm::SetViewerText(const AnsiString& Text) {
    MessageMemo->GetLines()->SetTextStr(Text);
}

void TRxForm::ShowViewerPane(bool Picture) {
    // The pane that goes is hidden first, so the two never show together.
    if (Picture) {
        MessageMemo->SetVisible(false);
        PxImageView1->SetVisible(true);
    } else {
        PxImageView1->SetVisible(false);
        MessageMemo->SetVisible(true);
    }
}

void TRxForm::ShowViewerScale() {
    const int32_t n = int32_t(std::floor(100.0 / PxImageView1->GetZoom() + 0.5));
    SetStatus(ViewerPanel, ShownName + "   M1:" + IntToStr(n));
}

void TRxForm::TreeView1AfterSelectionChange(TObject*) {
    TRxMessageTree& tree = *FTreeLink;
    TRxTreeNode focused = tree.GetFocused();
    TRxTreeNode day = focused ? tree.GetParent(focused) : nullptr;
    // The status panel keeps its text (the result of the last save, "Message saved", or the shown
    // picture's name and scale) while the viewer goes on showing what it showed: the same item after
    // a new file was filed, or still nothing.
    const bool same = day ? Codepages::WideToAnsi(tree.GetText(day)) == ShownDate &&
                                Codepages::WideToAnsi(tree.GetText(focused)) == ShownTime &&
                                tree.GetImageIndex(focused) == ShownKind
                          : ShownKind == -1 && ShownName.empty();
    if (same && day) return;
    MminusBtn1->SetEnabled(false);
    MplusBtn1->SetEnabled(false);
    ShownName.clear();
    if (!same) SetStatus(ViewerPanel, " ");
    if (day) {
        ShowItem(Codepages::WideToAnsi(tree.GetText(day)), Codepages::WideToAnsi(tree.GetText(focused)),
                 tree.GetImageIndex(focused));
        return;
    }
    // A day or nothing: an empty text.
    ShowViewerPane(false);
    SetViewerText(" ");
    ShownDate.clear();
    ShownTime.clear();
    ShownKind = -1;
}

void TRxForm::ShowItem(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind) {
    if (Kind == ShownKind && DateLabel == ShownDate && TimeLabel == ShownTime) return;
    SetStatus(ViewerPanel, " ");
    ShownDate.clear();
    ShownTime.clear();
    ShownKind = -1;
    if (Kind < fkText || Kind > fkWav) return;
    const AnsiString name = FindStoreFile(LabelFileName(DateLabel, TimeLabel, Kind));
    // A file removed behind the receiver's back leaves the pane as it was.
    if (!FileExists(name)) return;

    if (Kind >= fkPng && Kind <= fkJpg) {
        ShowViewerPane(true);
        SetStatus(ViewerPanel, "Loading ...");
        // The view is hidden while the picture loads, so the old picture never shows in the new size.
        PxImageView1->Clear();
        PxImageView1->SetVisible(false);
        PxImageIO2->LoadFromFile(name);
        PxImageView1->SetVisible(true);
        ShownName = BareName(name);
        ShowViewerScale();
        MminusBtn1->SetEnabled(true);
        MplusBtn1->SetEnabled(true);
    } else if (Kind == fkText) {
        ShowViewerPane(false);
        AnsiString text;
        bool failed = false;
        if (!AppendFileText(name, text, failed)) {
            SetViewerText("File Open Error!\r\n" + ShownPath(name));
            SetStatus(ViewerPanel, " ");
            return;
        }
        SetStatus(ViewerPanel, BareName(name));
        if (failed) text += "\r\nFile Read Error!\r\n";
        SetViewerText(text);
    } else {
        // A voice message: the note, then the text of its alert, stored under the same time stamp
        // (an alert's text never has an identifier).
        ShowViewerPane(false);
        SetStatus(ViewerPanel, BareName(name));
        AnsiString text = "It is a voice message.\r\nDouble-click to hear it.\r\n";
        const AnsiString header = FindStoreFile(LabelFileName(DateLabel, TimeLabel.substr(0, 8), fkText));
        if (!FileExists(header)) {
            SetViewerText(text + "Header file is absent.\r\n");
            return;
        }
        text += "Header of the message: \r\n\r\n";
        bool failed = false;
        if (!AppendFileText(header, text, failed)) {
            SetViewerText(text + "File Open Error!\r\n" + ShownPath(header));
            return;
        }
        if (failed) text += "\r\nFile Read Error!\r\n";
        SetViewerText(text);
    }
    ShownDate = DateLabel;
    ShownTime = TimeLabel;
    ShownKind = Kind;
}

// ---- Zoom ----

void TRxForm::MminusBtn1Click(TObject*) {
    if (!PxImageView1->GetVisible()) return;
    double n = 100.0 / PxImageView1->GetZoom();
    // Up to 1:17: the step is taken from any scale below 1:16.1.
    if (n < 16.1) {
        n += 1;
        PxImageView1->SetZoom(100.0 / n);
    }
    ShowViewerScale();
}

void TRxForm::MplusBtn1Click(TObject*) {
    if (!PxImageView1->GetVisible()) return;
    double n = 100.0 / PxImageView1->GetZoom();
    if (n > 1.1) {
        n -= 1;
        PxImageView1->SetZoom(n < 1.2 ? 100.0 : 100.0 / n);
    }
    ShowViewerScale();
}

// ---- The tree's popup menu ----

void TRxForm::TreePopupMenuPopup(TObject*) {
    TRxMessageTree& tree = *FTreeLink;
    TRxTreeNode focused = tree.GetFocused();
    OpeninRXwindow1->SetEnabled(focused && tree.GetParent(focused) && tree.GetImageIndex(focused) == fkPng);
}

void TRxForm::OpeninRXwindow1Click(TObject*) {
    SetMode(rmFax, 1);
    if (FFaxEditor) {
        FFaxEditor->DisableAutoStartStop();
        FFaxEditor->StopReceive();
    }
    TRxMessageTree& tree = *FTreeLink;
    TRxTreeNode focused = tree.GetFocused();
    TRxTreeNode day = focused ? tree.GetParent(focused) : nullptr;
    if (day)
        LoadFaxImage(Codepages::WideToAnsi(tree.GetText(day)), Codepages::WideToAnsi(tree.GetText(focused)),
                     tree.GetImageIndex(focused));
}

void TRxForm::LoadFaxImage(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind) {
    if (Kind != fkPng || !FFaxEditor) return;
    const AnsiString name = FindStoreFile(LabelFileName(DateLabel, TimeLabel, Kind));
    if (FileExists(name)) FFaxEditor->ReloadImage(name);
}

// ---- Opening with the desktop's applications ----

void TRxForm::TreeView1DblClick(TObject*) {
    TRxMessageTree& tree = *FTreeLink;
    TRxTreeNode focused = tree.GetFocused();
    if (!focused) return;
    TRxTreeNode day = tree.GetParent(focused);
    if (day)
        OpenMessageFile(Codepages::WideToAnsi(tree.GetText(day)),
                        Codepages::WideToAnsi(tree.GetText(focused)), tree.GetImageIndex(focused));
    else
        OpenRawLogWithShell(Codepages::WideToAnsi(tree.GetText(focused)));
}

void TRxForm::OpenMessageFile(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind) {
    if (Kind < fkText || Kind > fkWav) return;
    const AnsiString name = FindStoreFile(LabelFileName(DateLabel, TimeLabel, Kind));
    // The desktop gets the path in its own form, which is also how its boxes show it.
    if (FileExists(name))
        Shellapi::ShellExecuteA(Windows::GetDesktopWindow(), "open", NativePath(name).c_str(), nullptr,
                                nullptr, SW_SHOWNORMAL);
}

void TRxForm::OpenRawLogWithShell(const AnsiString& DateLabel) {
    const AnsiString name = FindStoreFile(LabelRawLogPath(DateLabel));
    Shellapi::ShellExecuteA(Windows::GetDesktopWindow(), "open", NativePath(name).c_str(), nullptr, nullptr,
                            SW_SHOWNORMAL);
}

// ---- Help menu ----

void TRxForm::HelpContents1Click(TObject*) {
    char program[4096];
    if (Windows::GetModuleFileNameA(nullptr, program, sizeof program) == 0) return;
    const AnsiString file = ShownPath(IncludeTrailingPathDelimiter(ExtractFilePath(program)) + HelpFileName);
    // Kelvor comes without a help file: where none was put beside the program, the user is told so
    // plainly rather than by the desktop's "cannot find".
    if (!FileExists(file)) {
        ShowBox("Kelvor has no help file.\n" + file + " was not found.", "Help");
        return;
    }
    Shellapi::ShellExecuteA(Windows::GetDesktopWindow(), "open", file.c_str(), nullptr, nullptr,
                            SW_SHOWNORMAL);
}

void TRxForm::Contactus1Click(TObject*) {
    Shellapi::ShellExecuteA(nullptr, nullptr, SupportAddress, nullptr, ".\\", SW_SHOWNORMAL);
}
