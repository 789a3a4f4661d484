// Property editing: the sub-command language on the current set, the Properties dialog, and the
// names that follow a property.
#include "cmprop.h"
#include "editing_fixture.h"
#include "plat/app/commctrl.h"
#include "undodb.h"

namespace {

class Properties : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        r = place("rm", 100, 100, "R1");
        b = place("blk", 200, 100, "B1");
        w = wire({{40, 40}, {90, 40}}, "n1");
        ASSERT_TRUE(r && b && w);
        run(":unselect");
        out.clear();
    }
    void pick(DesignObject* o) {
        select_clear();
        select_add(o, &ed_design.selection);
    }
    // The dialog as a user leaves it: a row chosen and its texts typed, then a button.
    using Fill = std::function<int(plat::HWND)>;
    void dialog(Fill fill) {
        plat::SetModalHook([this, fill](const plat::ModalRequest& q) {
            if (q.templateName != "PropertiesDlg") return int(plat::IDCANCEL);
            ++dialogs;
            return fill(plat::CurrentModalDialog());
        });
    }
    static void choose(plat::HWND d, const std::string& name) {
        plat::HWND grid = plat::GetDlgItem(d, 104);
        const int n = int(plat::SendMessage(grid, plat::LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[128] = "";
            plat::LVITEM li;
            li.pszText = text;
            li.cchTextMax = sizeof text;
            plat::SendMessage(grid, plat::LVM_GETITEMTEXT, plat::WPARAM(i), plat::LPARAM(&li));
            if (name != text) continue;
            plat::LVITEM pick;
            pick.stateMask = pick.state = plat::LVIS_SELECTED;
            plat::SendMessage(grid, plat::LVM_SETITEMSTATE, plat::WPARAM(i), plat::LPARAM(&pick));
            return;
        }
        ADD_FAILURE() << "no row " << name;
    }
    static std::string rows(plat::HWND d) {
        plat::HWND grid = plat::GetDlgItem(d, 104);
        std::string all;
        const int n = int(plat::SendMessage(grid, plat::LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                char text[128] = "";
                plat::LVITEM li;
                li.iSubItem = k;
                li.pszText = text;
                li.cchTextMax = sizeof text;
                plat::SendMessage(grid, plat::LVM_GETITEMTEXT, plat::WPARAM(i), plat::LPARAM(&li));
                all += std::string(text) + (k == 2 ? "\n" : "|");
            }
        return all;
    }
    DesignObject *r = nullptr, *b = nullptr, *w = nullptr;
    int dialogs = 0;
};

}  // namespace

TEST_F(Properties, AddToEveryWireAndInstanceOfTheSet) {
    run(":point 0 0;:point 400 300;:areaselect");
    ASSERT_EQ(selected(), 3);
    run(":property A rval:50");
    for (DesignObject* o : {r, b, w}) {
        ASSERT_TRUE(prop(o, "rval"));
        EXPECT_STREQ(prop(o, "rval")->value, "50");
    }
    // One unit of undo takes all three back.
    run(":undo");
    for (DesignObject* o : {r, b, w}) EXPECT_EQ(prop(o, "rval"), nullptr);
}

TEST_F(Properties, SetValuesOfTheNamesThatExist) {
    pick(r);
    run(":property Tr:10,cap:2pF");
    ASSERT_TRUE(prop(r, "r"));
    EXPECT_STREQ(prop(r, "r")->value, "10");
    EXPECT_EQ(prop(r, "cap"), nullptr);
    // The symbol's value of r stays as it was; the instance has its own.
    const PropertyRecord* sym = nullptr;
    for (const PropertyRecord* p = r->cell->proto->props; p; p = p->next)
        if (std::string(p->name) == "r") sym = p;
    ASSERT_TRUE(sym);
    EXPECT_STREQ(sym->value, "1k");
}

TEST_F(Properties, AProtectedValueStaysAndAnOwnCopyFallsBackToTheSymbols) {
    pick(r);
    run(":property V model:xyz");
    EXPECT_EQ(out, "\n\aProperty is protected.  Value can only be changed in the symbol definition");
    EXPECT_EQ(prop(r, "model"), nullptr);
    // G ignores the protection; S and R take the own copy away, and the symbol's shows again.
    run(":property G model:xyz");
    ASSERT_TRUE(prop(r, "model"));
    EXPECT_STREQ(prop(r, "model")->value, "xyz");
    run(":property S model+R");
    EXPECT_EQ(prop(r, "model"), nullptr);
}

TEST_F(Properties, SeparatorsAndLiteralPlusSigns) {
    pick(b);
    run(":property A f:1e+5+A s:a@+b+A t:x@;Tt:p+q++r");
    ASSERT_TRUE(prop(b, "f") && prop(b, "s") && prop(b, "t"));
    EXPECT_STREQ(prop(b, "f")->value, "1e+5");
    EXPECT_STREQ(prop(b, "s")->value, "a+b");
    EXPECT_STREQ(prop(b, "t")->value, "p+q+r");
    // An empty sub-command ends the text for the object.
    run(":property A u:1++A v:2");
    EXPECT_TRUE(prop(b, "u"));
    EXPECT_EQ(prop(b, "v"), nullptr);
}

TEST_F(Properties, MarkedPropertiesChangeTheirAttributes) {
    pick(b);
    run(":property SG+H 200+J topright+O up+D off");
    const PropertyRecord* g = prop(b, "G");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size, 200);
    EXPECT_EQ(g->justification, 14);
    EXPECT_EQ(g->orientation, 1);
    EXPECT_EQ(g->flags & PROP_VIS_MASK, 0);
    out.clear();
    run(":property SG+H 5+J b+O sideways");
    EXPECT_EQ(out, "\n'5' is out of range.\n'b' is ambiguous.\n'sideways' is not valid.");
    EXPECT_EQ(prop(b, "G")->size, 200);
    // Moved by two digitised points.
    const int x0 = prop(b, "G")->x;
    run(":point 0 0;:point 30 0;:property SG+M");
    EXPECT_EQ(prop(b, "G")->x, x0 + 30);
    out.clear();
    run(":property Snosuch");
    EXPECT_EQ(out, "\n\aProperty 'nosuch' is not contained in symbol");
}

TEST_F(Properties, CopiedToTheObjectPicked) {
    pick(b);
    run(":property SG+C");
    EXPECT_TRUE(menu_locked());
    event(EV_MOTION, 65, 40);
    event(EV_LEFT_DOWN, 65, 40, MOD_LEFT);
    EXPECT_FALSE(menu_locked());
    ASSERT_TRUE(prop(w, "G"));
    EXPECT_STREQ(prop(w, "G")->value, "1");
    out.clear();
    run(":property SG+C");
    event(EV_MOTION, 210, 110);
    event(EV_LEFT_DOWN, 210, 110, MOD_LEFT);
    EXPECT_EQ(out,
              "\n\aPlease select an item to which properties are to be copied.\n\aRecursive copy detected.  "
              "Command aborted.");
}

TEST_F(Properties, TheDialogShowsTheModelPropertiesAndChangesAValue) {
    pick(b);
    std::string shown;
    dialog([&](plat::HWND d) {
        shown = rows(d);
        choose(d, "G");
        plat::SetDlgItemText(d, 111, "3.5");
        return int(plat::IDOK);
    });
    run(":property");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, "G|1|All\n||\n");  // the protected primitive is no model property
    ASSERT_TRUE(prop(b, "G"));
    EXPECT_STREQ(prop(b, "G")->value, "3.5");
    // Cancel leaves the properties as they were.
    dialog([&](plat::HWND d) {
        choose(d, "G");
        plat::SetDlgItemText(d, 111, "9");
        plat::SetDlgItemText(d, 120, "300");
        return int(plat::IDCANCEL);
    });
    run(":property");
    EXPECT_STREQ(prop(b, "G")->value, "3.5");
    // The entry row adds a property; a size out of range is refused.
    dialog([&](plat::HWND d) {
        choose(d, "");
        plat::SetDlgItemText(d, 110, "L");
        plat::SetDlgItemText(d, 111, "2nH");
        plat::SendMessage(d, plat::WM_COMMAND, 130, 0);  // Delete: the entry row's text goes in
        choose(d, "G");
        plat::SetDlgItemText(d, 120, "7");
        plat::SendMessage(d, plat::WM_COMMAND, 1, 0);  // OK: refused
        plat::SetDlgItemText(d, 120, "-300");
        return int(plat::IDOK);
    });
    run(":property");
    ASSERT_TRUE(prop(b, "L"));
    EXPECT_STREQ(prop(b, "L")->value, "2nH");
    EXPECT_EQ(prop(b, "G")->size, -300);
    EXPECT_NE(
        std::find(boxes.begin(), boxes.end(), "Scale must be an integer between (-10000 and -20) or (20 and 10000)"),
        boxes.end());
}

TEST_F(Properties, TheDialogOpensForViewingOnlyWhileTheSimulatorIsBusy) {
    pick(b);
    bool ok_enabled = true;
    dialog([&](plat::HWND d) {
        ok_enabled = plat::IsWindowEnabled(plat::GetDlgItem(d, 1)) != 0;
        return int(plat::IDCANCEL);
    });
    ed_hooks().busy = [] { return true; };
    run(":property");
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(ok_enabled);
    EXPECT_EQ(user_var_get("propertymode"), nullptr);
}

TEST_F(Properties, ANameFromAPropertyIsCutAtItsBlankAndOneWithADotIsRefused) {
    put(root / "work" / "named.sym",
        "[symbol2]\nbbox -8 -8 8 8\nport 0 0 45 0 p symbol 1 0 0 0\n[attributes]\np 0 12 50 0 1 "
        "Inst_name:P\n[layers]\nr 0 -8 -8 8 8\n");
    DesignObject* n = place("named", 300, 200, "N1");
    ASSERT_TRUE(n);
    run(":unselect");
    for (const char* typed : {"out 1", "a.b"}) {
        dialog([&](plat::HWND d) {
            choose(d, "Inst_name");
            plat::SetDlgItemText(d, 111, typed);
            return int(plat::IDOK);
        });
        event(EV_LEFT_DOUBLE, 305, 205);
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_STREQ(n->labels->text, "out");
    EXPECT_NE(out.find("\nSymbol name must not contain \".\" or double quotes: a.b\n"), std::string::npos);
}
