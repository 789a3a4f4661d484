// The rich edit control's messages without the GUI: streams in and out, lines and positions,
// selections, the limit, undo, search, and the notifications its parent gets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/app/richedit.h"
#include "plat/clipboard.h"
#include "plat/window.h"

using namespace plat;

namespace {

// Exercises the rich edit control through the messages sent to it, with a recording parent window
// beside it. SetUp makes both windows for each test, and what the control reports reaches
// ParentProc, which stores it in g_notes for the tests to count and read. Text goes in and out
// through stream callbacks that get a Source or a Sink as their cookie. The notes and the filter
// answer are globals shared by the tests, so SetUp resets them.
struct Note {
    UINT msg;
    int code;
    // The new selection for EN_SELCHANGE. For EN_MSGFILTER cpMin holds the number of the filtered
    // message instead, and other codes leave the range as initialised.
    CHARRANGE range;
};
std::vector<Note> g_notes;
// The parent's result for EN_MSGFILTER; nonzero tells the control that the parent has dealt with
// the mouse message.
LRESULT g_filterAnswer = 0;

// WM_COMMAND is noted and still passed on to DefWindowProc, while WM_NOTIFY returns from here,
// because its result is the answer the control acts on.
LRESULT ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) g_notes.push_back({m, HIWORD(wp), {}});
    if (m == WM_NOTIFY) {
        const auto* h = reinterpret_cast<const NMHDR*>(lp);
        Note n{m, h->code, {}};
        // lp points to a header that begins a larger structure, and which one depends on the code,
        // so the code is tested before each cast.
        if (h->code == EN_SELCHANGE) n.range = reinterpret_cast<const SELCHANGE*>(lp)->chrg;
        if (h->code == EN_MSGFILTER) n.range.cpMin = LONG(reinterpret_cast<const MSGFILTER*>(lp)->msg);
        g_notes.push_back(n);
        return h->code == EN_MSGFILTER ? g_filterAnswer : 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

struct Source {
    std::string text;
    size_t at = 0;
    LONG chunk = 3;  // small, so that a stream takes several calls
};
// Hands out the next piece, at most chunk bytes, from where the last call stopped. Once the text
// is used up it reports zero bytes with a success result, which marks the end of the stream.
DWORD ReadSource(std::uintptr_t cookie, BYTE* buf, LONG cb, LONG* pcb) {
    auto* s = reinterpret_cast<Source*>(cookie);
    const size_t n = std::min(s->text.size() - s->at, size_t(std::min(cb, s->chunk)));
    std::memcpy(buf, s->text.data() + s->at, n);
    s->at += n;
    *pcb = LONG(n);
    return 0;
}
struct Sink {
    std::string text;
    int calls = 0;
    int failAt = -1;  // the call that answers an error
};
DWORD WriteSink(std::uintptr_t cookie, BYTE* buf, LONG cb, LONG* pcb) {
    auto* s = reinterpret_cast<Sink*>(cookie);
    // failAt counts from zero and calls is compared before it rises, so failAt 1 lets one piece
    // through and fails the second; -1 never matches. The failing call stores nothing.
    if (s->calls++ == s->failAt) return 7;
    s->text.append(reinterpret_cast<const char*>(buf), size_t(cb));
    *pcb = cb;
    return 0;
}

class RichEdit : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        WNDCLASS wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "RichEditParent";
        RegisterClass(wc);
        parent = CreateWindowEx(0, "RichEditParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                nullptr);
        edit = CreateWindowEx(0, kRichEditClass, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, parent,
                              reinterpret_cast<HMENU>(4692), nullptr, nullptr);
        ASSERT_TRUE(edit);
        // Cleared after both windows exist, so that nothing sent while they were being made counts
        // in a test.
        g_notes.clear();
        g_filterAnswer = 0;
    }
    void TearDown() override { ResetWindowsForTests(); }
    // The source and the stream record live on this stack frame, which is long enough because
    // SendMessage returns only when the stream is finished.
    LONG streamIn(const std::string& text, WPARAM flags = SF_TEXT) {
        Source src{text};
        EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&src), 0, ReadSource};
        return LONG(SendMessage(edit, EM_STREAMIN, flags, LPARAM(&es)));
    }
    std::string streamOut(WPARAM flags = SF_TEXT) {
        Sink s;
        EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&s), 0, WriteSink};
        SendMessage(edit, EM_STREAMOUT, flags, LPARAM(&es));
        return s.text;
    }
    CHARRANGE sel() {
        CHARRANGE r;
        SendMessage(edit, EM_EXGETSEL, 0, LPARAM(&r));
        return r;
    }
    // Compares the code alone, so notes from WM_COMMAND and WM_NOTIFY are counted alike.
    int count(int code) {
        int n = 0;
        for (const Note& x : g_notes) n += x.code == code;
        return n;
    }
    HWND parent = nullptr, edit = nullptr;
};

TEST_F(RichEdit, StreamsInEveryLineEndAsOneLineFeedAndOutInChunks) {
    // The 21 bytes become 20 characters because \r\n counts once. In pieces of three the lone \r
    // ends the sixth piece, so only the next call shows that no \n follows it.
    EXPECT_EQ(streamIn("SYS\r\nA: RES 1 2\nB\rEND"), 20);
    EXPECT_EQ(GetWindowTextLength(edit), 20);
    EXPECT_EQ(streamOut(), "SYS\nA: RES 1 2\nB\nEND");
    // A long text goes out in several calls and comes back whole.
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\n";
    // Raised before the stream starts, so that no limit cuts the 28890 bytes of big: 6 fixed
    // characters in each of 3000 lines plus 10890 digits.
    SendMessage(edit, EM_EXLIMITTEXT, 0, 0x7FFFF);
    streamIn(big);
    Sink s;
    EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&s), 0, WriteSink};
    EXPECT_EQ(SendMessage(edit, EM_STREAMOUT, SF_TEXT, LPARAM(&es)), LRESULT(big.size()));
    EXPECT_EQ(s.text, big);
    EXPECT_GT(s.calls, 1);
    // A callback that fails stops the stream and its error is reported.
    Sink failing;
    failing.failAt = 1;
    EDITSTREAM ef{reinterpret_cast<std::uintptr_t>(&failing), 0, WriteSink};
    SendMessage(edit, EM_STREAMOUT, SF_TEXT, LPARAM(&ef));
    EXPECT_EQ(ef.dwError, 7u);
    // Only what was written before the failing call may be in the sink.
    EXPECT_LT(failing.text.size(), big.size());
}

TEST_F(RichEdit, LinesAndPositions) {
    streamIn("first\nsecond line\n\nlast");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
    // Each line starts one line feed after the end of the last: 0 + 5 + 1 = 6, 6 + 11 + 1 = 18,
    // and the empty third line puts the fourth at 19.
    const struct {
        int line;
        LRESULT index, length;
    } rows[] = {{0, 0, 5}, {1, 6, 11}, {2, 18, 0}, {3, 19, 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, WPARAM(r.line), 0), r.index);
        // EM_LINELENGTH takes a character position, not a line number, hence the index.
        EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, WPARAM(r.index), 0), r.length);
        EXPECT_EQ(SendMessage(edit, EM_EXLINEFROMCHAR, 0, LPARAM(r.index)), r.line);
    }
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 4, 0), -1);
    char buf[32] = {};
    // EM_GETLINE reads the room in the buffer from its first WORD, which must be in place before
    // the call and is then overwritten by the text.
    WORD room = sizeof buf;
    std::memcpy(buf, &room, sizeof room);
    EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, LPARAM(buf)), 11);
    EXPECT_EQ(std::string(buf, 11), "second line");
    // The caret's line for -1.
    SendMessage(edit, EM_SETSEL, 8, 8);
    // Position 8 lies in the second line, which starts at 6.
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, WPARAM(-1), 0), 6);
}

TEST_F(RichEdit, SelectionsAndTheirNotice) {
    streamIn("abcdef");
    // Set after the text is in, so that the notices counted below come from the selection messages
    // alone.
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_SELCHANGE);
    // Ends given backwards are put in order: 4 and 1 select 1 to 4, the three characters "bcd".
    SendMessage(edit, EM_SETSEL, 4, 1);
    EXPECT_EQ(sel().cpMin, 1);
    EXPECT_EQ(sel().cpMax, 4);
    char text[8] = {};
    EXPECT_EQ(SendMessage(edit, EM_GETSELTEXT, 0, LPARAM(text)), 3);
    EXPECT_STREQ(text, "bcd");
    SendMessage(edit, EM_SETSEL, 0, LPARAM(-1));
    EXPECT_EQ(sel().cpMax, 6);
    // A cpMin of -1 drops the selection and leaves the caret at its end, 6, which is why selecting
    // 6 to 6 later changes nothing.
    CHARRANGE none{-1, 0};
    SendMessage(edit, EM_EXSETSEL, 0, LPARAM(&none));
    EXPECT_EQ(sel().cpMin, sel().cpMax);
    ASSERT_EQ(count(EN_SELCHANGE), 3);
    EXPECT_EQ(g_notes[0].range.cpMin, 1);
    EXPECT_EQ(g_notes[0].range.cpMax, 4);
    // The same selection again says nothing.
    SendMessage(edit, EM_SETSEL, 6, 6);
    EXPECT_EQ(count(EN_SELCHANGE), 3);
}

TEST_F(RichEdit, EditsNotifyOnlyWhileTheMaskAsksAndKeepTheLimit) {
    streamIn("12345");
    EXPECT_EQ(count(EN_CHANGE), 0);  // no mask yet
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    SendMessage(edit, EM_EXLIMITTEXT, 0, 8);
    SendMessage(edit, EM_SETSEL, 5, 5);
    // The text holds 5 of 8 characters, so three of these four fit. The 1 makes the edit undoable,
    // which EM_CANUNDO below relies on.
    SendMessage(edit, EM_REPLACESEL, 1, LPARAM("6789"));
    EXPECT_EQ(GetWindowTextString(edit), "12345678");  // cut at the limit
    // This one comes although the mask names only ENM_CHANGE.
    EXPECT_EQ(count(EN_MAXTEXT), 1);
    EXPECT_EQ(count(EN_CHANGE), 1);
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    // Read-only refuses typing; undo takes the edit back.
    SendMessage(edit, EM_SETREADONLY, 1, 0);
    SendMessage(edit, WM_CHAR, 'x', 0);
    EXPECT_EQ(GetWindowTextString(edit), "12345678");
    SendMessage(edit, EM_SETREADONLY, 0, 0);
    ASSERT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(GetWindowTextString(edit), "12345");
    EXPECT_EQ(sel().cpMin, 5);
}

TEST_F(RichEdit, TypingCopyCutAndPaste) {
    SendMessage(edit, WM_SETTEXT, 0, LPARAM("ab"));
    SendMessage(edit, EM_SETSEL, 2, 2);
    for (char c : std::string("c\r")) SendMessage(edit, WM_CHAR, WPARAM(c), 0);
    // Takes back the line end typed by \r, so that the d follows the c directly.
    SendMessage(edit, WM_CHAR, VK_BACK, 0);
    SendMessage(edit, WM_CHAR, 'd', 0);
    EXPECT_EQ(GetWindowTextString(edit), "abcd");
    SendMessage(edit, EM_SETSEL, 1, 3);
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(GetClipboardText(), "bc");
    EXPECT_EQ(GetWindowTextString(edit), "ad");
    SendMessage(edit, EM_SETSEL, 2, 2);
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowTextString(edit), "adbc");
}

TEST_F(RichEdit, FindsForwardAndBackwardWithCaseAndWholeWords) {
    streamIn("Res res RESET res");
    // The words start at 0, 4, 8 and 14. From 5 a plain search stops at RESET, while a whole word
    // search passes on to 14. Without FR_DOWN the search runs back from 17 and meets 14 first. An
    // end of -1 means the end of the text.
    const struct {
        WPARAM flags;
        LONG from, to;
        const char* what;
        LRESULT at;
    } rows[] = {
        {FR_DOWN, 0, -1, "res", 0},
        {FR_DOWN | FR_MATCHCASE, 0, -1, "res", 4},
        {FR_DOWN | FR_WHOLEWORD, 5, -1, "res", 14},
        {FR_DOWN, 5, -1, "res", 8},
        {0, 17, 0, "res", 14},
        {FR_DOWN, 0, -1, "xyz", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        FINDTEXTEX f;
        f.chrg = CHARRANGE{r.from, r.to};
        f.lpstrText = r.what;
        EXPECT_EQ(SendMessage(edit, EM_FINDTEXTEX, r.flags, LPARAM(&f)), r.at);
        // Each text sought has three letters; without a match there is no range to check.
        if (r.at >= 0) { EXPECT_EQ(f.chrgText.cpMax, r.at + 3); }
    }
}

TEST_F(RichEdit, MouseMessagesReachTheParentsFilter) {
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
    SendMessage(edit, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(count(EN_MSGFILTER), 1);
    EXPECT_EQ(UINT(g_notes[0].range.cpMin), UINT(WM_RBUTTONDOWN));
    g_filterAnswer = 1;
    // Two things must agree: the mask asks for mouse events and the parent answers nonzero. With
    // the mask cleared below, the answer of 1 no longer matters.
    EXPECT_TRUE(RichEditUserMouse(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, 0));
    SendMessage(edit, EM_SETEVENTMASK, 0, 0);
    EXPECT_FALSE(RichEditUserMouse(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, 0));
}

TEST_F(RichEdit, CharacterFormatTakesWhatTheMaskNames) {
    CHARFORMAT cf;
    cf.dwMask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_BOLD;
    cf.crTextColor = RGB(10, 20, 30);
    // In twentieths of a point, so 240 is 12 points.
    cf.yHeight = 240;
    cf.dwEffects = CFE_BOLD;
    std::strcpy(cf.szFaceName, "Liberation Mono");
    SendMessage(edit, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&cf));
    CHARFORMAT back;
    SendMessage(edit, EM_GETCHARFORMAT, SCF_DEFAULT, LPARAM(&back));
    EXPECT_EQ(back.crTextColor, RGB(10, 20, 30));
    EXPECT_EQ(back.yHeight, 240);
    EXPECT_STREQ(back.szFaceName, "Liberation Mono");
    // Setting a colour must also switch the automatic colour off.
    EXPECT_EQ(back.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR), DWORD(CFE_BOLD));
    CHARFORMAT italic;
    // Only italic is named, so the bold set before has to survive.
    italic.dwMask = CFM_ITALIC;
    italic.dwEffects = CFE_ITALIC;
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&italic));
    SendMessage(edit, EM_GETCHARFORMAT, SCF_DEFAULT, LPARAM(&back));
    EXPECT_EQ(back.dwEffects & (CFE_BOLD | CFE_ITALIC), DWORD(CFE_BOLD | CFE_ITALIC));
}

}  // namespace
