// The message tree of the main window: the store and the raw logs listed by day at start-up, new
// files filed at their place, and deleting files, days and raw logs with their questions.
#include "rxform_fixture.h"

#include "platform/gui/winuser.h"
#include "platform/rtl/winbase.h"

#include <deque>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace rxform_tree_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

SYSTEMTIME Utc(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour, uint16_t Minute, uint16_t Second) {
    SYSTEMTIME t{};
    t.wYear = Year;
    t.wMonth = Month;
    t.wDay = Day;
    t.wHour = Hour;
    t.wMinute = Minute;
    t.wSecond = Second;
    return t;
}

class RxTreeTest : public RxFormTest {
protected:
    void SetUp() override {
        RxFormTest::SetUp();
        Boxes.clear();
        // Today is 09 Dec 26 (local time, one hour east of UTC).
        Windows::SetClockOverride(Windows::TClockOverride{Utc(2026, 12, 9, 10, 20, 30), 60});
        // The boxes take the queued answers in turn; a box nobody expected is cancelled.
        Windows::MessageBoxHook = [this](const Windows::TMessageBoxRequest& Request) {
            Boxes.push_back(Request.Caption + ": " + Request.Text);
            if (Request.Type == MB_OK) return IDOK;
            if (Answers.empty()) return IDCANCEL;
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        // The working folder is this one; its store is filled before the start.
        WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
        fs::create_directories(Folder / "Messages");
        fs::create_directories(Folder / "Raw_Logs");
    }
    void TearDown() override {
        for (const fs::path& p : Locked) {
            SetImmutable(p, false);
            ::chmod(p.parent_path().c_str(), 0755);
        }
        Locked.clear();
        RxFormTest::TearDown();
        Windows::SetClockOverride(std::nullopt);
    }

    // Stored files and raw logs by name: "Raw_Logs/..." or a store name.
    void Put(const std::string& Name) {
        WriteFile(Name.rfind("Raw_Logs/", 0) == 0 ? Folder / Name : Folder / "Messages" / Name, "x");
    }
    // The files of both folders, "Raw_Logs/..." for the raw logs, sorted.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const char* folder : {"Messages", "Raw_Logs"})
            for (const auto& e : fs::directory_iterator(Folder / folder))
                names.push_back((std::string(folder) == "Raw_Logs" ? "Raw_Logs/" : "") +
                                e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The tree as the control holds it: "day[time/kind,...] day[...]".
    std::string Dump() {
        std::string s;
        TClTreeItems* items = Form->TreeView1->GetItems();
        for (int32_t d = 0; d < items->GetRootCount(); ++d) {
            TClTreeItem* day = items->GetRootItem(d);
            s += (d ? " " : "") + Codepages::WideToAnsi(day->GetText()) + "[";
            for (int32_t i = 0; i < day->GetCount(); ++i) {
                TClTreeItem* file = day->GetItems(i);
                s += (i ? "," : "") + Codepages::WideToAnsi(file->GetText()) + "/" +
                     std::to_string(file->GetImageIndex());
            }
            s += "]";
        }
        return s;
    }

    // Makes a file impossible to delete: immutable where the process may set that, else its folder
    // read-only. False when neither stops a deletion (a probe file beside it is deleted regardless).
    bool LockAgainstDelete(const fs::path& File) {
        const fs::path probe = File.parent_path() / "probe";
        WriteFile(probe, "p");
        for (const fs::path& p : {File, probe})
            if (!SetImmutable(p, true)) ::chmod(p.parent_path().c_str(), 0555);
        Locked.push_back(File);
        Locked.push_back(probe);
        return ::unlink(probe.c_str()) != 0;
    }
    static bool SetImmutable(const fs::path& File, bool Value) {
        const int fd = ::open(File.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = Value ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    std::deque<int> Answers;
    std::vector<fs::path> Locked;
};

// The store and the raw logs at start-up and files filed later: roots in date order (two-digit
// years as numbers), files in label order, an equal label after the existing one with its own
// picture; names in any case are listed; other extensions and names are not.
TEST_F(RxTreeTest, TheStoreIsListedByDayAndNewFilesFindTheirPlace) {
    struct Case {
        std::vector<std::string> AtStart;
        std::vector<std::pair<std::string, int32_t>> Filed;
        std::string Tree;
    };
    const Case cases[] = {
        {{"260101-120000.TXT", "251231-235959-AB_C.TXT", "260101-080000.PNG"},
         {},
         "31 Dec 25[23:59:59 AB C/1] 01 Jan 26[08:00:00/2,12:00:00/1] 09 Dec 26[]"},
        {{"260101-120000.TXT"}, {{"260101-120000.WAV", 7}}, "01 Jan 26[12:00:00/1,12:00:00/7] 09 Dec 26[]"},
        {{"260101-080000.PNG", "260101-120000.TXT"},
         {{"260101-080000.TXT", 1}, {"260101-080000-XY99.TXT", 1}, {"261209-101010.JPG", 6}},
         "01 Jan 26[08:00:00/2,08:00:00/1,08:00:00 XY99/1,12:00:00/1] 09 Dec 26[10:10:10/6]"},
        {{"990101-000000.TXT", "000101-000000.TXT"},
         {},
         "01 Jan 00[00:00:00/1] 09 Dec 26[] 01 Jan 99[00:00:00/1]"},
        {{"260101-120000.DOC", "260101-120000", "261301-120000.TXT", "note.txt", "260101-130000.txt",
          "251231-235959-ab_c.txt", "Raw_Logs/25-11-30.TXT", "Raw_Logs/25-11-29.txt", "Raw_Logs/notes.TXT"},
         {},
         "29 Nov 25[] 30 Nov 25[] 31 Dec 25[23:59:59 AB C/1] 01 Jan 26[13:00:00/1] 09 Dec 26[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tree);
        for (const std::string& name : c.AtStart)
            Put(name);
        Start();
        for (const auto& [name, kind] : c.Filed)
            Form->GetReceiver().AddNewFileItem(name, kind);
        EXPECT_EQ(Dump(), c.Tree);
        TearDown();
        SetUp();
    }
}

// Filling the tree again lists what is on disk then, each file once: the items listed before go.
TEST_F(RxTreeTest, FillingAgainListsTheStoreAfresh) {
    Put("251231-100000.TXT");
    Put("260101-080000.PNG");
    Start();
    Tree().SetFocused(Item("31 Dec 25", "10:00:00"));
    fs::remove(Folder / "Messages" / "260101-080000.PNG");
    Put("251231-090000.WAV");
    Form->GetReceiver().FillTree();
    EXPECT_EQ(Dump(), "31 Dec 25[09:00:00/7,10:00:00/1] 09 Dec 26[]");
    EXPECT_EQ(Tree().GetFocused(), nullptr);
}

// The compare event, which the tree would use to sort, orders as the insertions do: each date item
// before the next (two-digit years as numbers), each file item not after the next.
TEST_F(RxTreeTest, TheCompareEventOrdersAsTheInsertions) {
    for (const char* name :
         {"000101-000000.TXT", "990101-000000.TXT", "251231-235959-AB_C.TXT", "260101-080000.PNG",
          "260101-080000.TXT", "260101-080000-XY99.TXT", "260201-120000.TXT", "260110-120000.TXT"})
        Put(name);
    Start();
    TClTreeItems* items = Form->TreeView1->GetItems();
    auto compare = [&](TClTreeItem* A, TClTreeItem* B) {
        int32_t r = 99;
        Form->TreeView1CompareItems(Form->TreeView1, A, B, r);
        return r;
    };
    ASSERT_EQ(items->GetRootCount(), 7);
    for (int32_t d = 0; d < items->GetRootCount(); ++d) {
        TClTreeItem* day = items->GetRootItem(d);
        SCOPED_TRACE(Codepages::WideToAnsi(day->GetText()));
        EXPECT_EQ(compare(day, day), 0);
        if (d + 1 < items->GetRootCount()) {
            EXPECT_LT(compare(day, items->GetRootItem(d + 1)), 0);
            EXPECT_GT(compare(items->GetRootItem(d + 1), day), 0);
        }
        for (int32_t i = 0; i + 1 < day->GetCount(); ++i)
            EXPECT_LE(compare(day->GetItems(i), day->GetItems(i + 1)), 0);
    }
    auto* jan26 = reinterpret_cast<TClTreeItem*>(Item("01 Jan 26"));
    ASSERT_TRUE(jan26);
    EXPECT_EQ(compare(jan26->GetItems(0), jan26->GetItems(1)), 0);
    EXPECT_EQ(compare(jan26->GetItems(1), jan26->GetItems(2)), -1);
}

// Each file item shows the picture of its kind before its label: a landscape for a picture, a page
// for a text, a loudspeaker for a voice message.
TEST_F(RxTreeTest, EachFileItemShowsThePictureOfItsKind) {
    for (const char* name : {"260101-080000.PNG", "260101-090000.TXT", "260101-100000.WAV"})
        Put(name);
    Start();
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels view = GuiTest::ReadWindow(Form->TreeView1->GetView()->GetHandle(), true);
    // The 16 x 16 square left of an item's text.
    auto picture = [&](const std::string& Time) {
        const TRect r = reinterpret_cast<TClTreeItem*>(Item("01 Jan 26", Time))->DisplayRect(true);
        const int top = (r.Top + r.Bottom) / 2 - 8;
        std::vector<uint32_t> p;
        for (int y = top; y < top + 16; ++y)
            for (int x = r.Left - 18; x < r.Left; ++x)
                p.push_back(view.At(x, y));
        return p;
    };
    auto has = [](const std::vector<uint32_t>& P, uint32_t Rgb) {
        return std::count(P.begin(), P.end(), Rgb) > 0;
    };
    const uint32_t hills = 0x40A030, sky = 0x80C0F0, outline = 0x404040;
    const std::vector<uint32_t> png = picture("08:00:00"), txt = picture("09:00:00"),
                                wav = picture("10:00:00");
    EXPECT_TRUE(has(png, hills) && has(png, sky));
    for (const auto* p : {&txt, &wav})
        EXPECT_TRUE(has(*p, outline) && !has(*p, hills) && !has(*p, sky));
    EXPECT_NE(txt, wav);
}

// Deleting from the tree, by the Delete key or the popup's "Delete": the questions asked, the tree
// and the files left. An old day's raw log is offered once the day is empty, today's never; a file
// that cannot be deleted is named in a box and keeps its item.
TEST_F(RxTreeTest, DeletingAsksAndLeavesTheTreeAndFilesInStep) {
    const std::string today = "Raw_Logs/26-12-09.TXT";
    struct Case {
        const char* Name;
        std::vector<std::string> AtStart;
        std::string Date, Time; // the focused item (no time: the day)
        std::vector<int> Answers;
        std::string Locked; // a file that cannot be deleted
        std::vector<std::string> Boxes;
        std::string Tree;
        std::vector<std::string> FilesLeft;
    };
    const std::string askMessage = "Delete message?: Do you really want to delete message received on ";
    const Case cases[] = {
        {"last message of an old day, OK and OK",
         {"251231-235959-AB_C.TXT", "Raw_Logs/25-12-31.TXT"},
         "31 Dec 25",
         "23:59:59 AB C",
         {IDOK, IDOK},
         "",
         {askMessage + "31 Dec 25 at 23:59:59 ?", "Delete raw log?: Delete raw log for 31 Dec 25 also?"},
         "09 Dec 26[]",
         {today}},
        {"last message of today: no raw-log question",
         {"261209-101010.TXT"},
         "09 Dec 26",
         "10:10:10",
         {IDOK},
         "",
         {askMessage + "09 Dec 26 at 10:10:10 ?"},
         "09 Dec 26[]",
         {today}},
        {"a message kept by Cancel",
         {"251231-235959.TXT"},
         "31 Dec 25",
         "23:59:59",
         {IDCANCEL},
         "",
         {askMessage + "31 Dec 25 at 23:59:59 ?"},
         "31 Dec 25[23:59:59/1] 09 Dec 26[]",
         {"251231-235959.TXT", today}},
        {"a day, OK then Cancel: the files go, the empty day and its raw log stay",
         {"251231-235959-AB_C.TXT", "251231-120000.PNG", "251231-120000.TXT", "Raw_Logs/25-12-31.TXT"},
         "31 Dec 25",
         "",
         {IDOK, IDCANCEL},
         "",
         {"Delete messages?: Do you really want to delete all messages received on 31 Dec 25 ?",
          "Delete raw log?: Delete raw log for 31 Dec 25 ?"},
         "31 Dec 25[] 09 Dec 26[]",
         {"Raw_Logs/25-12-31.TXT", today}},
        {"files and raw log named in lower case are found and deleted",
         {"251231-235959-ab_c.txt", "251231-120000.png", "Raw_Logs/25-12-31.txt"},
         "31 Dec 25",
         "",
         {IDOK, IDOK},
         "",
         {"Delete messages?: Do you really want to delete all messages received on 31 Dec 25 ?",
          "Delete raw log?: Delete raw log for 31 Dec 25 ?"},
         "09 Dec 26[]",
         {today}},
        {"a file that cannot be deleted keeps its item and its day",
         {"251231-235959.TXT", "Raw_Logs/25-12-31.TXT"},
         "31 Dec 25",
         "23:59:59",
         {IDOK, IDOK},
         "Messages/251231-235959.TXT",
         {askMessage + "31 Dec 25 at 23:59:59 ?",
          "File Error: File Delete Error!\r\nMessages\\251231-235959.TXT"},
         "31 Dec 25[23:59:59/1] 09 Dec 26[]",
         {"251231-235959.TXT", "Raw_Logs/25-12-31.TXT", today}},
        {"a raw log that cannot be deleted keeps the emptied day",
         {"251231-235959.TXT", "Raw_Logs/25-12-31.TXT"},
         "31 Dec 25",
         "",
         {IDOK, IDOK},
         "Raw_Logs/25-12-31.TXT",
         {"Delete messages?: Do you really want to delete all messages received on 31 Dec 25 ?",
          "Delete raw log?: Delete raw log for 31 Dec 25 ?",
          "File Error: File Delete Error!\r\nRaw_Logs\\25-12-31.TXT"},
         "31 Dec 25[] 09 Dec 26[]",
         {"Raw_Logs/25-12-31.TXT", today}},
    };
    bool byKey = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Today's raw log is there already, so that a folder made read-only still lets it open.
        Put(today);
        for (const std::string& name : c.AtStart)
            Put(name);
        if (!c.Locked.empty() && !LockAgainstDelete(Folder / c.Locked)) {
            ADD_FAILURE() << "this process can delete any file: the case cannot be set up";
            TearDown();
            SetUp();
            continue;
        }
        Start();
        Tree().SetFocused(c.Time.empty() ? Item(c.Date) : Item(c.Date, c.Time));
        Answers.assign(c.Answers.begin(), c.Answers.end());
        if (byKey) {
            GuiTest::PostKey(Form->TreeView1->GetView()->GetHandle(), WM_KEYDOWN, VK_DELETE);
            GuiTest::PumpUntilIdle();
        } else {
            Form->Delete1->Click();
        }
        byKey = !byKey;
        EXPECT_EQ(Boxes, c.Boxes);
        EXPECT_EQ(Dump(), c.Tree);
        // The probe of a lock is gone or stays; it is not the store's.
        std::vector<std::string> left = Files();
        std::erase(left, "probe");
        std::erase(left, "Raw_Logs/probe");
        EXPECT_EQ(left, c.FilesLeft);
        TearDown();
        SetUp();
    }
}

// The Delete key in a text box of the tool panel edits the box: nothing is asked, nothing deleted.
TEST_F(RxTreeTest, DeleteInATextBoxDeletesNoMessage) {
    Put("251231-235959-AB_C.TXT");
    Start();
    Tree().SetFocused(Item("31 Dec 25", "23:59:59 AB C"));
    Form->SquelchEdit->SetFocus();
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Form->GetActiveControl(), Form->SquelchEdit);
    GuiTest::PostKey(Form->SquelchEdit->GetHandle(), WM_KEYDOWN, VK_DELETE);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Boxes.empty());
    const std::vector<std::string> left = Files();
    EXPECT_NE(std::find(left.begin(), left.end(), "251231-235959-AB_C.TXT"), left.end());
}

// A message filed under the day while "Delete messages?" is open was not asked about: it stays,
// and so does its day.
TEST_F(RxTreeTest, AMessageArrivingDuringTheDayQuestionStays) {
    Put("261209-080000-AB_C.TXT");
    Start();
    Tree().SetFocused(Item("09 Dec 26"));
    Windows::MessageBoxHook = [this](const Windows::TMessageBoxRequest& Request) {
        Boxes.push_back(Request.Caption + ": " + Request.Text);
        if (Request.Caption == "Delete messages?") {
            Put("261209-101500-XY_Z.TXT");
            Form->GetReceiver().AddNewFileItem("261209-101500-XY_Z.TXT", 0);
        }
        return IDOK;
    };
    Form->DeleteItem();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Dump(), "09 Dec 26[10:15:00 XY Z/0]");
    const std::vector<std::string> left = Files();
    EXPECT_EQ(std::count(left.begin(), left.end(), "261209-101500-XY_Z.TXT"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "261209-080000-AB_C.TXT"), 0);
}

} // namespace

namespace {

// A new file is filed where the user can see it when the user was looking at the newest: a tree
// scrolled to its end follows the new entry; one scrolled back to older days stays where it is.
TEST_F(RxTreeTest, TheTreeFollowsANewFileWhenTheNewestWasInView) {
    for (int i = 0; i < 60; ++i)
        Put(Sysutils::Format("261209-08%02d00.TXT", i));
    Start();
    TClTree* tree = Form->TreeView1;
    TClTreeItem* today = tree->GetItems()->GetRootItem(0);
    ASSERT_EQ(today->GetCount(), 60);
    GuiTest::PumpUntilIdle();
    ASSERT_FALSE(tree->IsInView(today->GetItems(59))) << "the tree holds more rows than it shows";

    // Scrolled to its end: the newest shows, and so does each file filed after it.
    tree->EnsureVisibleBottom(today->GetItems(59));
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(tree->IsInView(today->GetItems(59)));
    for (const char* name : {"261209-100000.TXT", "261209-100100-AB12.TXT"}) {
        SCOPED_TRACE(name);
        Put(name);
        Form->GetReceiver().AddNewFileItem(name, 1);
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(tree->IsInView(today->GetItems(today->GetCount() - 1)));
    }

    // Scrolled back to the top: a new file changes nothing of the view.
    tree->SetVPosition(0);
    GuiTest::PumpUntilIdle();
    TClTreeItem* top = tree->GetTopItem();
    Put("261209-100200.TXT");
    Form->GetReceiver().AddNewFileItem("261209-100200.TXT", 1);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(tree->GetTopItem(), top);
    EXPECT_FALSE(tree->IsInView(today->GetItems(today->GetCount() - 1)));
}

} // namespace
} // namespace rxform_tree_test
