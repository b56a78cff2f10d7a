// The message viewer: the focused item of the message tree shows as text, picture or voice note; a
// shown item is not loaded again; a missing file keeps the pane; the picture's scale steps; the tree's
// popup menu with "Edit image"; opening files and help with the desktop's applications.
#include "rxform_fixture.h"

#include "imaging/io/pximageio.h"
#include "imaging/views/pximageview.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/shell/shellapi.h"
#include "receiver/app/rxstore.h"

#include <cmath>

namespace rxform_viewer_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

constexpr TColor Red = TColor(0x0000FF);
constexpr TColor Blue = TColor(0xFF0000);

// A PNG picture Width x Height, red in its left half and blue in its right half, written as the fax
// window saves (a 24-bit bitmap through the image I/O component).
void WritePicture(const fs::path& Path, int Width, int Height) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(Width, Height);
    TCanvas* c = picture.GetCanvas();
    c->GetBrush()->SetColor(Red);
    c->FillRect(TRect{0, 0, Width / 2, Height});
    c->GetBrush()->SetColor(Blue);
    c->FillRect(TRect{Width / 2, 0, Width, Height});
    TPxImageIO writer(nullptr);
    writer.SetAttachedBitmap(&picture);
    writer.SaveToFile(Path.string());
    ASSERT_FALSE(writer.GetAborting()) << Path;
}

// What the fax window's side of "Edit image" was asked to do, in order.
class TFakeFaxEditor : public TRxFaxEditor {
public:
    void DisableAutoStartStop() override { Calls.push_back("auto off"); }
    void StopReceive() override { Calls.push_back("stop"); }
    void ReloadImage(const AnsiString& Name) override { Calls.push_back("reload " + Name); }
    std::vector<std::string> Calls;
};

} // namespace

class RxViewerTest : public RxFormTest {
protected:
    void SetUp() override {
        RxFormTest::SetUp();
        // The working folder is this one; its store is filled before the start.
        WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
        fs::create_directories(Folder / "Messages");
        Shellapi::ShellExecuteHook = [this](const Shellapi::TShellExecuteRequest& Request) {
            Opened.push_back(Request.Operation + "|" + Request.File + "|" + Request.Directory + "|" +
                             (Request.Owner ? "owner" : "none"));
            return Shellapi::SE_ERR_SUCCESS;
        };
    }
    void TearDown() override {
        Shellapi::ShellExecuteHook = nullptr;
        RxFormTest::TearDown();
    }

    void Store(const std::string& Name, const std::string& Bytes) {
        WriteFile(Folder / "Messages" / Name, Bytes);
    }
    std::string MemoText() { return Form->MessageMemo->GetTextContent(); }
    bool PictureShown() { return Form->PxImageView1->GetVisible() && !Form->MessageMemo->GetVisible(); }
    bool TextShown() { return Form->MessageMemo->GetVisible() && !Form->PxImageView1->GetVisible(); }
    bool ZoomButtons() { return Form->MminusBtn1->GetEnabled() && Form->MplusBtn1->GetEnabled(); }
    bool EditImageEnabled(TRxTreeNode Node) {
        Tree().SetFocused(Node);
        Form->TreePopupMenuPopup(Form->TreePopupMenu);
        return Form->OpeninRXwindow1->GetEnabled();
    }
    int Scale() { return int(std::floor(100 / Form->PxImageView1->GetZoom() + 0.5)); }

    std::vector<std::string> Opened;
};

// A text message shows byte for byte in the read-only viewer memo: the memo's style codes are plain
// characters there; panel 9 names the file.
TEST_F(RxViewerTest, ATextMessageShowsInTheMemo) {
    const std::string text = "ZCZC AB12\r\n\x02STORM\x02 WARNING \x01NR 5\x01\r\n\x15"
                             "GALE\x15 \x03"
                             "8\x03 \x04"
                             "BF\x04\r\nNNNN\r\n";
    Store("260101-120000-AB12.TXT", text);
    Start();
    EXPECT_TRUE(TextShown());
    EXPECT_TRUE(Form->MessageMemo->GetReadOnly());
    EXPECT_EQ(Form->MessageMemo->GetScrollBars(), ssVertical);
    EXPECT_FALSE(Form->MessageMemo->GetStaticFormat());
    Select(Item("01 Jan 26", "12:00:00 AB12"));
    EXPECT_EQ(MemoText(), text);
    EXPECT_EQ(Panel(9), "260101-120000-AB12.TXT");
    EXPECT_EQ(Form->ShownKind, Rxstore::fkText);
    EXPECT_FALSE(ZoomButtons());
    EXPECT_EQ(Form->MessageMemo->GetParaStrings()->Get(1), "\x02STORM\x02 WARNING \x01NR 5\x01");
    // The text is drawn: dark glyphs on the memo's white.
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels shown = GuiTest::ReadWindow(Form->MessageMemo->GetHandle(), true);
    int dark = 0;
    for (uint32_t p : shown.Data)
        dark += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
    EXPECT_GT(dark, 100);
    // A date item shows a blank.
    Select(Item("01 Jan 26"));
    EXPECT_EQ(MemoText(), " ");
    EXPECT_EQ(Form->ShownKind, -1);
}

// Texts are read in 256-byte pieces, each up to its first NUL byte; a line end split between two
// pieces stays one line end.
TEST_F(RxViewerTest, NulBytesEndTheirPieceAndSplitLineEndsStayWhole) {
    std::string bytes(600, 'a');
    bytes[10] = '\0';  // bytes 11..255 are dropped
    bytes[255] = '\r'; // CR LF across the first piece's end
    bytes[256] = '\n';
    bytes[300] = '\0'; // bytes 301..511 dropped
    Store("260101-120000.TXT", bytes);
    Start();
    Select(Item("01 Jan 26", "12:00:00"));
    const std::string expected =
        bytes.substr(0, 10) + "\r\n" + bytes.substr(257, 300 - 257) + bytes.substr(512);
    EXPECT_EQ(MemoText(), expected);
    EXPECT_EQ(Form->MessageMemo->GetParCount(), 2);
}

// Selecting the same item twice loads it once; a date item in between makes it load again.
TEST_F(RxViewerTest, TheSameItemLoadsOnce) {
    Store("260101-120000.TXT", "first text\r\n");
    Start();
    TRxTreeNode item = Item("01 Jan 26", "12:00:00");
    Select(item);
    EXPECT_EQ(MemoText(), "first text\r\n");
    Store("260101-120000.TXT", "second text\r\n");
    Select(item);
    EXPECT_EQ(MemoText(), "first text\r\n");
    // The panel goes on naming the file shown.
    EXPECT_EQ(Panel(9), "260101-120000.TXT");
    Select(Item("01 Jan 26"));
    Select(item);
    EXPECT_EQ(MemoText(), "second text\r\n");
    // The fax window's save marks the cache stale: the same item loads again.
    Store("260101-120000.TXT", "third text\r\n");
    Form->ShownKind = -2;
    Form->TreeView1AfterSelectionChange(nullptr);
    EXPECT_EQ(MemoText(), "third text\r\n");
}

// A picture shows in the picture view from its top-left corner, with its name and scale in panel 9
// and the zoom buttons enabled.
TEST_F(RxViewerTest, APngPictureShowsInThePictureView) {
    WritePicture(Folder / "Messages" / "260101-080000.PNG", 120, 60);
    Store("260101-120000.TXT", "text\r\n");
    Start();
    EXPECT_FALSE(ZoomButtons());
    Select(Item("01 Jan 26", "08:00:00"));
    EXPECT_TRUE(PictureShown());
    EXPECT_TRUE(ZoomButtons());
    EXPECT_EQ(Panel(9), "260101-080000.PNG   M1:1");
    EXPECT_EQ(Form->PxImageView1->GetBitmapWidth(), 120);
    EXPECT_EQ(Form->PxImageView1->GetBitmapHeight(), 60);
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels shown = GuiTest::ReadWindow(Form->PxImageView1->GetHandle(), true);
    ASSERT_GE(shown.Width, 120);
    ASSERT_GE(shown.Height, 60);
    EXPECT_EQ(shown.At(2, 2), 0xFF0000u);
    EXPECT_EQ(shown.At(59, 59), 0xFF0000u);
    EXPECT_EQ(shown.At(60, 0), 0x0000FFu);
    EXPECT_EQ(shown.At(119, 30), 0x0000FFu);
    EXPECT_NE(shown.At(121, 30), 0x0000FFu);
    // A text brings the memo back and the buttons go.
    Select(Item("01 Jan 26", "12:00:00"));
    EXPECT_TRUE(TextShown());
    EXPECT_FALSE(ZoomButtons());
    EXPECT_EQ(Panel(9), "260101-120000.TXT");
}

// Pictures the store holds in the other formats (older stores kept BMP, TIFF, PCX and JPEG files) show
// in the picture view as the PNG ones do.
TEST_F(RxViewerTest, PicturesOfEveryStoredFormatShow) {
    const std::vector<std::pair<std::string, bool>> kinds{
        {"BMP", true}, {"TIF", true}, {"PCX", true}, {"JPG", false}}; // JPEG: lossy, size only
    for (size_t i = 0; i < kinds.size(); ++i)
        WritePicture(Folder / "Messages" / ("260101-08000" + std::to_string(i) + "." + kinds[i].first), 120,
                     60);
    Start();
    for (size_t i = 0; i < kinds.size(); ++i) {
        const std::string name = "260101-08000" + std::to_string(i) + "." + kinds[i].first;
        Select(Item("01 Jan 26", "08:00:0" + std::to_string(i)));
        EXPECT_TRUE(PictureShown()) << name;
        EXPECT_EQ(Panel(9), name + "   M1:1");
        EXPECT_EQ(Form->PxImageView1->GetBitmapWidth(), 120) << name;
        EXPECT_EQ(Form->PxImageView1->GetBitmapHeight(), 60) << name;
        if (!kinds[i].second) continue;
        GuiTest::PumpUntilIdle();
        const GuiTest::TPixels shown = GuiTest::ReadWindow(Form->PxImageView1->GetHandle(), true);
        EXPECT_EQ(shown.At(2, 2), 0xFF0000u) << name;
        EXPECT_EQ(shown.At(119, 30), 0x0000FFu) << name;
    }
}

// A refresh while the picture stays selected (a message was saved and filed) keeps it on screen with
// M- and M+; panel 9 says "Message saved" until another item is shown; coming back to the picture
// brings its name and scale.
TEST_F(RxViewerTest, ARefreshKeepsThePictureItsZoomAndTheSaveResult) {
    WritePicture(Folder / "Messages" / "260101-080000.PNG", 40, 30);
    Store("260101-120000.TXT", "text\r\n");
    Start();
    TRxTreeNode picture = Item("01 Jan 26", "08:00:00");
    Select(picture);
    ASSERT_TRUE(ZoomButtons());
    // A message is saved: the tree files it and the viewer refreshes.
    AnsiString message = "ZCZC XY99\r\nTEXT\r\nNNNN\r\n";
    Form->GetReceiver().SaveMessage(message);
    EXPECT_EQ(Tree().GetFocused(), picture);
    EXPECT_TRUE(PictureShown());
    EXPECT_EQ(Form->PxImageView1->GetBitmapWidth(), 40);
    EXPECT_TRUE(ZoomButtons());
    EXPECT_EQ(Panel(9), "Message saved");
    Select(Item("01 Jan 26", "12:00:00"));
    Select(picture);
    EXPECT_TRUE(ZoomButtons());
    EXPECT_EQ(Panel(9), "260101-080000.PNG   M1:1");
}

// A message saved while nothing (or a day) is chosen in the tree: panel 9 keeps "Message saved" for the
// user to read, and so it does while a text is shown; the panel beside it no longer says "Message ...".
TEST_F(RxViewerTest, MessageSavedStaysInItsPanel) {
    Store("260101-120000.TXT", "text\r\n");
    Start();
    for (TRxTreeNode chosen : {TRxTreeNode(nullptr), Item("01 Jan 26"), Item("01 Jan 26", "12:00:00")}) {
        Select(chosen);
        Form->GetReceiver().PutString("\r\nZCZC XY99\r\nTEXT\r\nNNNN\r\n");
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Panel(8), " ");
        EXPECT_EQ(Panel(9), "Message saved");
        EXPECT_EQ(Tree().GetFocused(), chosen);
    }
    EXPECT_EQ(MemoText(), "text\r\n");
}

// An item whose file was deleted outside the receiver keeps the previous pane and shows " " in panel 9.
TEST_F(RxViewerTest, ADeletedFileKeepsThePreviousPane) {
    WritePicture(Folder / "Messages" / "260101-080000.PNG", 40, 30);
    Store("260101-120000.TXT", "kept text\r\n");
    Store("260101-130000.TXT", "gone\r\n");
    Store("260101-140000.TXT", "gone too\r\n");
    Start();
    Select(Item("01 Jan 26", "12:00:00"));
    fs::remove(Folder / "Messages" / "260101-130000.TXT");
    Select(Item("01 Jan 26", "13:00:00"));
    EXPECT_TRUE(TextShown());
    EXPECT_EQ(MemoText(), "kept text\r\n");
    EXPECT_EQ(Panel(9), " ");
    EXPECT_EQ(Form->ShownKind, -1);
    // Over a picture too.
    Select(Item("01 Jan 26", "08:00:00"));
    fs::remove(Folder / "Messages" / "260101-140000.TXT");
    Select(Item("01 Jan 26", "14:00:00"));
    EXPECT_TRUE(PictureShown());
    EXPECT_EQ(Form->PxImageView1->GetBitmapWidth(), 40);
    EXPECT_EQ(Panel(9), " ");
    EXPECT_FALSE(ZoomButtons());
}

// M- steps the scale 1:N down to 1:17 and no further; M+ goes from 1:2 to 1:1 and no further; the
// zoom stays from picture to picture.
TEST_F(RxViewerTest, TheZoomStepsStopAtOneToSeventeenAndOneToOne) {
    WritePicture(Folder / "Messages" / "260101-080000.PNG", 200, 100);
    WritePicture(Folder / "Messages" / "260101-090000.PNG", 50, 50);
    Start();
    Select(Item("01 Jan 26", "08:00:00"));
    for (int n = 2; n <= 17; ++n) {
        Form->MminusBtn1Click(Form->MminusBtn1);
        EXPECT_EQ(Scale(), n);
    }
    EXPECT_NEAR(Form->PxImageView1->GetZoom(), 100.0 / 17, 1e-9);
    EXPECT_EQ(Panel(9), "260101-080000.PNG   M1:17");
    Form->MminusBtn1Click(Form->MminusBtn1);
    EXPECT_EQ(Scale(), 17);
    // Another picture keeps the scale.
    Select(Item("01 Jan 26", "09:00:00"));
    EXPECT_EQ(Panel(9), "260101-090000.PNG   M1:17");
    for (int n = 16; n >= 2; --n) {
        Form->MplusBtn1Click(Form->MplusBtn1);
        EXPECT_EQ(Scale(), n);
    }
    Form->MplusBtn1Click(Form->MplusBtn1);
    EXPECT_EQ(Form->PxImageView1->GetZoom(), 100.0);
    Form->MplusBtn1Click(Form->MplusBtn1);
    EXPECT_EQ(Form->PxImageView1->GetZoom(), 100.0);
    EXPECT_EQ(Panel(9), "260101-090000.PNG   M1:1");
}

// The settings' scale is the viewer's: 6.25 % is 1:16, one step from the end.
TEST_F(RxViewerTest, TheSettingsScaleIsTheViewersScale) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nPreviewScale=6250\n");
    WritePicture(Folder / "Messages" / "260101-080000.PNG", 200, 100);
    Start();
    EXPECT_EQ(Form->PxImageView1->GetZoom(), 6.25);
    Select(Item("01 Jan 26", "08:00:00"));
    EXPECT_EQ(Panel(9), "260101-080000.PNG   M1:16");
    Form->MminusBtn1Click(Form->MminusBtn1);
    Form->MminusBtn1Click(Form->MminusBtn1);
    EXPECT_EQ(Scale(), 17);
    Form->GetReceiver().SaveSettings();
    EXPECT_NE(ReadFile(Folder / "KELVOR.INI").find("PreviewScale=5882\n"), std::string::npos);
}

// A voice message shows the note and the text of its alert; without that text, the note says so.
TEST_F(RxViewerTest, AVoiceMessageShowsItsNoteAndAlertText) {
    const std::string alert = "ZCZC-WXR-TOR-039173+0030-1591829-KCLE/NWS-\r\n";
    Store("260101-120000.TXT", alert);
    Store("260101-120000.WAV", "RIFF");
    Store("260101-130000.WAV", "RIFF");
    Start();
    // The text and its voice message share the label; the voice item comes second.
    TRxTreeNode voice = Item("01 Jan 26", "12:00:00", 1);
    ASSERT_EQ(Tree().GetImageIndex(voice), Rxstore::fkWav);
    Select(voice);
    EXPECT_TRUE(TextShown());
    EXPECT_EQ(MemoText(),
              "It is a voice message.\r\nDouble-click to hear it.\r\nHeader of the message: \r\n\r\n" +
                  alert);
    EXPECT_EQ(Panel(9), "260101-120000.WAV");
    EXPECT_EQ(Form->ShownKind, Rxstore::fkWav);
    Select(Item("01 Jan 26", "13:00:00"));
    EXPECT_EQ(MemoText(), "It is a voice message.\r\nDouble-click to hear it.\r\nHeader file is absent.\r\n");
    EXPECT_EQ(Panel(9), "260101-130000.WAV");
    EXPECT_EQ(Form->ShownKind, -1);
    // A double click plays it with the desktop's player.
    Opened.clear();
    Form->TreeView1DblClick(Form->MessageMemo);
    EXPECT_EQ(Opened, std::vector<std::string>{"open|Messages/260101-130000.WAV||owner"});
}

// A picture the image library cannot read leaves the view empty (the picture before it cleared); the
// status still names it.
TEST_F(RxViewerTest, AnUnreadablePictureLeavesTheViewEmpty) {
    WritePicture(Folder / "Messages" / "260101-070000.PNG", 80, 40);
    Store("260101-080000.BMP", "not a picture at all");
    Start();
    Select(Item("01 Jan 26", "07:00:00"));
    Select(Item("01 Jan 26", "08:00:00"));
    EXPECT_TRUE(PictureShown());
    EXPECT_EQ(Panel(9), "260101-080000.BMP   M1:1");
    EXPECT_TRUE(ZoomButtons());
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels shown = GuiTest::ReadWindow(Form->PxImageView1->GetHandle(), true);
    int coloured = 0;
    for (uint32_t p : shown.Data)
        coloured += p == 0xFF0000u || p == 0x0000FFu;
    EXPECT_EQ(coloured, 0);
}

// "Edit image" is offered only on PNG items; it switches to fax mode, turns the fax window's automatic
// start and stop off, stops a reception and reloads the picture there.
TEST_F(RxViewerTest, EditImageOnlyForPngPictures) {
    for (const char* ext : {"TXT", "PNG", "BMP", "TIF", "PCX", "JPG", "WAV"})
        Store(std::string("260101-080000.") + ext, "x");
    Start();
    EXPECT_FALSE(EditImageEnabled(Item("01 Jan 26")));
    EXPECT_FALSE(EditImageEnabled(nullptr));
    TRxTreeNode png = nullptr;
    for (int i = 0; i < 7; ++i) {
        TRxTreeNode node = Item("01 Jan 26", "08:00:00", i);
        const bool isPng = Tree().GetImageIndex(node) == Rxstore::fkPng;
        EXPECT_EQ(EditImageEnabled(node), isPng) << Tree().GetImageIndex(node);
        if (isPng) png = node;
    }
    ASSERT_TRUE(png);

    TFakeFaxEditor fax;
    Form->SetFaxEditor(&fax);
    Tree().SetFocused(png);
    Form->OpeninRXwindow1Click(Form->OpeninRXwindow1);
    EXPECT_EQ(Form->GetChain().CurrentMode, rmFax);
    EXPECT_EQ(fax.Calls,
              (std::vector<std::string>{"auto off", "stop", "reload Messages\\260101-080000.PNG"}));
    // On a day: fax mode and the reception stopped, nothing loaded.
    fax.Calls.clear();
    Form->SetMode(rmRtty, 1);
    Tree().SetFocused(Item("01 Jan 26"));
    Form->OpeninRXwindow1Click(Form->OpeninRXwindow1);
    EXPECT_EQ(Form->GetChain().CurrentMode, rmFax);
    EXPECT_EQ(fax.Calls, (std::vector<std::string>{"auto off", "stop"}));
    // A PNG removed meanwhile is not loaded.
    fax.Calls.clear();
    fs::remove(Folder / "Messages" / "260101-080000.PNG");
    Tree().SetFocused(png);
    Form->OpeninRXwindow1Click(Form->OpeninRXwindow1);
    EXPECT_EQ(fax.Calls, (std::vector<std::string>{"auto off", "stop"}));
    Form->SetFaxEditor(nullptr);
}

// A double click opens a file item's file or a day's raw log with the desktop's application; Help
// opens the help file beside the program and the support address.
TEST_F(RxViewerTest, FilesAndHelpOpenWithTheDesktopsApplications) {
    Store("251231-235959-AB_C.TXT", "x");
    // A file copied in by hand under a lower-case name is shown and opened under its own name.
    Store("260101-120000-ab_c.txt", "lower\r\n");
    Start();
    Select(Item("31 Dec 25", "23:59:59 AB C"));
    Form->TreeView1DblClick(Form->TreeView1);
    Tree().SetFocused(Item("31 Dec 25"));
    Form->TreeView1DblClick(Form->TreeView1);
    Tree().SetFocused(nullptr);
    Form->TreeView1DblClick(Form->TreeView1);
    Select(Item("01 Jan 26", "12:00:00 AB C"));
    EXPECT_EQ(MemoText(), "lower\r\n");
    Form->TreeView1DblClick(Form->TreeView1);
    // The desktop is given the paths as it writes them.
    EXPECT_EQ(Opened, (std::vector<std::string>{"open|Messages/251231-235959-AB_C.TXT||owner",
                                                "open|Raw_Logs/25-12-31.TXT||owner",
                                                "open|Messages/260101-120000-ab_c.txt||owner"}));
    Opened.clear();
    // No help file comes with the program: Help says so, and names the file it looked for.
    char program[4096];
    ASSERT_GT(Windows::GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    const fs::path help = fs::path(program).parent_path() / "KELVOR.CHM";
    ASSERT_FALSE(fs::exists(help));
    Form->HelpContents1Click(Form->HelpContents1);
    EXPECT_TRUE(Opened.empty());
    EXPECT_EQ(Boxes, std::vector<std::string>{"Help: Kelvor has no help file.\n" + help.string() +
                                              " was not found."});
    // One put beside the program opens with the desktop's application.
    WriteFile(help, "help");
    Form->HelpContents1Click(Form->HelpContents1);
    Form->Contactus1Click(Form->Contactus1);
    // F1 is the help key.
    uint16_t key = VK_F1;
    Form->FormKeyDown(Form, key, TShiftState{});
    fs::remove(help);
    ASSERT_EQ(Opened.size(), 3u);
    EXPECT_EQ(Opened[0], "open|" + help.string() + "||owner");
    EXPECT_EQ(Opened[1], std::string("|") + TRxForm::SupportAddress + "|.\\|none");
    EXPECT_EQ(Opened[2], Opened[0]);
}

// The tree with the mouse: a click on a file item shows its file, and filing a new message keeps
// that item focused; a double click opens it with the desktop's application.
TEST_F(RxViewerTest, ClickingAFileItemShowsItsFileAndADoubleClickOpensIt) {
    Store("000101-120000.TXT", "chosen\r\n");
    Start();
    TRxTreeNode node = Item("01 Jan 00", "12:00:00");
    const TRect r = reinterpret_cast<TClTreeItem*>(node)->DisplayRect(true);
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    HWND view = Form->TreeView1->GetView()->GetHandle();
    GuiTest::PostMouse(view, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    GuiTest::PostMouse(view, WM_LBUTTONUP, x, y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree().GetFocused(), node);
    EXPECT_EQ(MemoText(), "chosen\r\n");
    AnsiString message = "ZCZC XY99\r\nTEXT\r\nNNNN\r\n";
    Form->GetReceiver().SaveMessage(message);
    EXPECT_EQ(Tree().GetFocused(), node);
    EXPECT_EQ(MemoText(), "chosen\r\n");
    GuiTest::PostMouse(view, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    GuiTest::PostMouse(view, WM_LBUTTONUP, x, y);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Opened, (std::vector<std::string>{"open|Messages/000101-120000.TXT||owner"}));
}

} // namespace rxform_viewer_test
