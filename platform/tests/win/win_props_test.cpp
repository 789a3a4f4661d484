// Window properties: names without case, replacing, removal, enumeration, removal at destroy.
#include "win_fixture.h"

namespace wintest {
namespace {

// Attaches named values to windows and reads them back, replaces them, removes them and lists
// them. The values are plain numbers dressed as handles, which the tests compare and do not
// follow. Enumeration goes through callbacks that receive the test's own record as the LPARAM.
class Props : public WinTest {};

HANDLE H(std::uintptr_t v) { return reinterpret_cast<HANDLE>(v); }

TEST_F(Props, NamesCompareWithoutCase) {
    HWND w = Top();
    EXPECT_TRUE(SetProp(w, "ProjectCmdUI", H(11)));
    EXPECT_EQ(GetProp(w, "projectcmdui"), H(11));
    EXPECT_EQ(GetProp(w, "PROJECTCMDUI"), H(11));
    // The name differs from the first just in case, so 12 replaces 11 instead of becoming a second
    // property.
    EXPECT_TRUE(SetProp(w, "PROJECTcmdui", H(12)));  // the same property
    EXPECT_EQ(GetProp(w, "ProjectCmdUI"), H(12));
    EXPECT_EQ(GetProp(w, "Project"), nullptr);
    // RemoveProp hands back the value it took out, and null when the name is not there.
    EXPECT_EQ(RemoveProp(w, "projectCMDUI"), H(12));
    EXPECT_EQ(GetProp(w, "ProjectCmdUI"), nullptr);
    EXPECT_EQ(RemoveProp(w, "ProjectCmdUI"), nullptr);
}

TEST_F(Props, PerWindow) {
    HWND a = Top("a"), b = Top("b");
    SetProp(a, "ModelessHandle", H(1));
    EXPECT_EQ(GetProp(b, "ModelessHandle"), nullptr);
    SetProp(b, "ModelessHandle", H(2));
    EXPECT_EQ(GetProp(a, "ModelessHandle"), H(1));
}

// Collect asks to stop once the list holds stopAfter entries; the default of 100 is more than
// these tests store.
struct Seen {
    std::vector<std::pair<std::string, HANDLE>> list;
    int stopAfter = 100;
};

BOOL Collect(HWND, const char* name, HANDLE v, LPARAM lp) {
    auto* s = reinterpret_cast<Seen*>(lp);
    s->list.emplace_back(name, v);
    return int(s->list.size()) < s->stopAfter;
}

TEST_F(Props, Enumeration) {
    HWND w = Top();
    Seen none;
    // EnumProps has three results: -1 when there was nothing to list, 1 when it reached the end
    // and 0 when the callback stopped it.
    EXPECT_EQ(EnumProps(w, &Collect, LPARAM(&none)), -1);
    for (int i = 0; i < 3; ++i) SetProp(w, ("SimulatorTemplate" + std::to_string(i)).c_str(), H(100 + i));
    Seen all;
    EXPECT_EQ(EnumProps(w, &Collect, LPARAM(&all)), 1);
    ASSERT_EQ(all.list.size(), 3u);
    EXPECT_EQ(all.list[0].first, "SimulatorTemplate0");
    EXPECT_EQ(all.list[2].second, H(102));
    Seen two;
    two.stopAfter = 2;
    EXPECT_EQ(EnumProps(w, &Collect, LPARAM(&two)), 0);
    EXPECT_EQ(two.list.size(), 2u);
}

// Removes the very entry being visited, so the enumeration may not rely on the list staying as it
// was.
BOOL RemoveEach(HWND w, const char* name, HANDLE, LPARAM) {
    RemoveProp(w, name);
    return 1;
}

TEST_F(Props, RemovingDuringEnumeration) {
    HWND w = Top();
    SetProp(w, "a", H(1));
    SetProp(w, "b", H(2));
    SetProp(w, "c", H(3));
    EnumProps(w, &RemoveEach, 0);
    EXPECT_EQ(GetProp(w, "a"), nullptr);
    EXPECT_EQ(GetProp(w, "c"), nullptr);
    EXPECT_EQ(w->props.size(), 0u);
}

TEST_F(Props, StayReadableUntilTheWindowIsGoneThenGo) {
    HWND w = Top();
    SetProp(w, "ToolPaneMgr", H(77));
    HANDLE inDestroy = nullptr, inNcDestroy = nullptr;
    Handlers()[w] = [&](HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) inDestroy = GetProp(self, "toolpanemgr");
        // Values are still readable in the last message, so a handler can fetch and release what
        // it attached.
        if (m == WM_NCDESTROY) inNcDestroy = GetProp(self, "toolpanemgr");
        return std::nullopt;
    };
    DestroyWindow(w);
    EXPECT_EQ(inDestroy, H(77));
    EXPECT_EQ(inNcDestroy, H(77));
    EXPECT_EQ(GetProp(w, "ToolPaneMgr"), nullptr);
    EXPECT_FALSE(SetProp(w, "x", H(1)));
    // The null record is harmless because Collect is not called for a dead window; a call would
    // follow the null pointer.
    EXPECT_EQ(EnumProps(w, &Collect, 0), -1);
}

TEST_F(Props, AtomNames) {
    HWND w = Top();
    // An atom is a small number in place of a string pointer and must not be read as text. 0xC123
    // is 49443, so "#49443" names the same property.
    const char* atom = reinterpret_cast<const char*>(std::uintptr_t(0xC123));
    EXPECT_TRUE(SetProp(w, atom, H(5)));
    EXPECT_EQ(GetProp(w, atom), H(5));
    EXPECT_EQ(GetProp(w, "#49443"), H(5));
}

TEST_F(Props, NullValueIsStored) {
    HWND w = Top();
    EXPECT_TRUE(SetProp(w, "ProjectCmdUI", nullptr));
    // GetProp returns null for a missing name too, so the stored null is confirmed by enumerating.
    Seen all;
    EnumProps(w, &Collect, LPARAM(&all));
    EXPECT_EQ(all.list.size(), 1u);
}

}  // namespace
}  // namespace wintest
