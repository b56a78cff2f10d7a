// The system edit messages the edit answers: selection get and set (ordered ends, the caret at the
// smaller index, indexes past the end clamped), text into a short buffer, paragraphs and their first
// character index (wrapped or not), the paragraph of an index, the pixel position of an index, line
// copies, replacing the selection and undo.
#include "controls/standard/cledits.h"

#include "tests/support/controltest.h"

#include <cstring>
#include <string>

namespace cledits_messages_test {

namespace {

struct TSel {
    int32_t Start, End;
    bool operator==(const TSel&) const = default;
};

} // namespace

class ClEditMessages : public ControlTest::ControlOnFormTest<TClEdit> {
protected:
    ClEditMessages() : ControlOnFormTest(Types::Bounds(10, 10, 200, 80)) {}
    LRESULT Send(UINT Msg, WPARAM W, LPARAM L) {
        return Windows::SendMessage(Control->GetHandle(), Msg, W, L);
    }
    TSel Sel() {
        DWORD s = 0, e = 0;
        const LRESULT r = Send(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        EXPECT_EQ(LOWORD(r), s);
        EXPECT_EQ(HIWORD(r), e);
        return TSel{int32_t(s), int32_t(e)};
    }
};

TEST_F(ClEditMessages, SelectionSetAndGet) {
    Control->SetText(u"0123456789");
    Show();
    // Nothing selected: both ends at the caret.
    Control->SetSelStart(4);
    EXPECT_EQ(Sel(), (TSel{4, 4}));
    struct Case {
        int W, L;
        TSel Sel;
        int32_t Caret;
        const char16_t* Text;
    } cases[] = {
        {2, 5, {2, 5}, 2, u"234"},        {5, 2, {2, 5}, 2, u"234"}, {0, -1, {0, 10}, 10, u"0123456789"},
        {3, 999, {3, 10}, 3, u"3456789"}, {7, 7, {7, 7}, 7, u""},
    };
    for (const Case& c : cases) {
        Send(EM_SETSEL, WPARAM(c.W), LPARAM(c.L));
        EXPECT_EQ(Sel(), c.Sel) << c.W << "," << c.L;
        EXPECT_EQ(Control->GetSelStart(), c.Caret) << c.W << "," << c.L;
        EXPECT_EQ(Control->GetSelectedText(), c.Text) << c.W << "," << c.L;
    }
    // A forward selection made by the program (caret at the far end) still reads in order.
    Control->SetSelStart(1);
    Control->SetSelLength(3);
    EXPECT_EQ(Sel(), (TSel{1, 4}));
    Send(EM_SETSEL, WPARAM(-1), 0);
    EXPECT_FALSE(Control->GetCaret().HasSelection);
    EXPECT_EQ(Control->GetSelectedText(), u"");
}

TEST_F(ClEditMessages, TextIntoAShortBuffer) {
    Control->SetMultiline(true);
    Control->SetText(u"ab\r\ncd\r\nef");
    Show();
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(Send(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "ab\r");
    EXPECT_EQ(Send(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
}

TEST_F(ClEditMessages, ParagraphsAndTheirFirstIndex) {
    Control->SetMultiline(true);
    Control->SetText(u"abcde\r\nGALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE SOUTHWESTERLY\r\nz");
    Show();
    for (bool wrap : {false, true}) {
        Control->SetWordWrap(wrap);
        Pump();
        if (wrap) {
            EXPECT_GT(Control->GetLinesCount(), 3);
        }
        EXPECT_EQ(Send(EM_GETLINECOUNT, 0, 0), 3) << wrap;
        EXPECT_EQ(Send(EM_LINEINDEX, 0, 0), 0) << wrap;
        EXPECT_EQ(Send(EM_LINEINDEX, 1, 0), 7) << wrap;
        EXPECT_EQ(Send(EM_LINEINDEX, 2, 0), 7 + 64 + 2) << wrap;
        EXPECT_EQ(Send(EM_LINEINDEX, 3, 0), -1) << wrap;
        struct Case {
            int Index, Para;
        } cases[] = {{0, 0}, {5, 0}, {6, 0}, {7, 1}, {40, 1}, {72, 1}, {73, 2}, {74, 2}};
        for (const Case& c : cases)
            EXPECT_EQ(Send(EM_LINEFROMCHAR, WPARAM(c.Index), 0), c.Para) << c.Index << " wrap " << wrap;
        // The caret's paragraph.
        Control->SetSelStart(30);
        EXPECT_EQ(Send(EM_LINEINDEX, WPARAM(-1), 0), 7) << wrap;
    }
}

TEST_F(ClEditMessages, LineCopiesAndReplacingTheSelection) {
    Control->SetMultiline(true);
    Control->SetText(u"first\r\nsecond");
    Show();
    char buffer[16] = {};
    const uint16_t size = 4;
    std::memcpy(buffer, &size, sizeof(size));
    EXPECT_EQ(Send(EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "seco");
    EXPECT_EQ(Send(EM_GETLINE, 5, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(Send(EM_GETLINE, 0, 0), 0);
    Send(EM_SETSEL, 0, 5);
    Send(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("1st"));
    EXPECT_EQ(Control->GetText(), u"1st\r\nsecond");
    EXPECT_EQ(Send(EM_CANUNDO, 0, 0), 1);
    // Undo gives the deleted selection back; the text put in its place is not recorded.
    EXPECT_EQ(Send(EM_UNDO, 0, 0), 1);
    EXPECT_EQ(Control->GetText(), u"first1st\r\nsecond");
    EXPECT_EQ(Control->GetSelectedText(), u"first");
    EXPECT_NO_THROW(Control->GetStrings()->CheckInvariants());
    // The step before it, SetText, still undoes whole: its recorded end is kept inside today's text.
    EXPECT_EQ(Send(EM_UNDO, 0, 0), 1);
    EXPECT_EQ(Control->GetText(), u"");
    EXPECT_EQ(Send(EM_CANUNDO, 0, 0), 0);
    EXPECT_NO_THROW(Control->GetStrings()->CheckInvariants());
}

TEST_F(ClEditMessages, PixelPositionOfAnIndex) {
    Control->SetMultiline(true);
    Control->SetText(u"ab\r\ncd");
    Show();
    const TClEditView& v = Control->GetView();
    const LRESULT r = Send(EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(int16_t(LOWORD(r)), v.EditRect.Left + v.LeftMargin);
    EXPECT_EQ(int16_t(HIWORD(r)), v.EditRect.Top + v.TopMargin);
    const LRESULT second = Send(EM_POSFROMCHAR, 4, 0);
    EXPECT_EQ(int16_t(HIWORD(second)), v.EditRect.Top + v.TopMargin + v.LineHeight);
}

} // namespace cledits_messages_test
