// Property editing: the sub-command language on the current set, the Properties dialog, and the
// names that follow a property.
#include "cmprop.h"
#include "editing_fixture.h"
#include "gadgeton.h"
#include "plat/app/commctrl.h"
#include "propdlg.h"
#include "undodb.h"

namespace {

// Each test starts from the same three objects: an instance r of rm, an instance b of blk and a
// wire w. Command tests select one with pick() and compare out and the property records. Dialog
// tests first install a script with dialog() and then open the dialog by a command or a double
// click.
class Properties : public Editing {
protected:
    // The set is emptied and out is cleared last, since placing leaves objects selected and the
    // tests compare out with whole messages.
    void SetUp() override {
        Editing::SetUp();
        r = place("rm", 100, 100, "R1");
        b = place("blk", 200, 100, "B1");
        w = wire({{40, 40}, {90, 40}}, "n1");
        ASSERT_TRUE(r && b && w);
        run(":unselect");
        out.clear();
    }
    // Replaces the current set, so a following ":property" works on this object alone.
    void pick(DesignObject* o) {
        select_clear();
        select_add(o, &ed_design.selection);
    }
    // The dialog as a user leaves it: rows chosen and cells typed, then a button.
    using Fill = std::function<int(plat::HWND)>;
    void dialog(Fill fill) {
        plat::SetModalHook([this, fill](const plat::ModalRequest& q) {
            if (q.kind == plat::ModalRequest::MessageBox) {
                boxes.push_back(q.text);
                return int(plat::IDOK);
            }
            // Another dialog is cancelled and not counted, so dialogs tells how often the
            // Properties dialog itself opened.
            if (q.templateName != "PropertiesDlg") return int(plat::IDCANCEL);
            ++dialogs;
            return fill(plat::CurrentModalDialog());
        });
    }
    static plat::HWND grid(plat::HWND d) { return plat::GetDlgItem(d, PROP_ITEM_GRID); }
    static std::string cell(plat::HWND d, int row, int column) {
        char record[kPropRowSize] = {};
        if (!plat::SendMessage(grid(d), plat::GRM_GETROW, plat::WPARAM(row), plat::LPARAM(record))) return "<none>";
        // The record holds three texts at fixed offsets: the name at 0, the value after
        // PROP_NAME_SIZE bytes, and the visibility after both fields.
        const int at[3] = {0, PROP_NAME_SIZE, PROP_NAME_SIZE + PROP_VALUE_SIZE};
        return record + at[column];
    }
    static int count(plat::HWND d) { return int(plat::SendMessage(grid(d), plat::GRM_ROWCOUNT, 0, 0)); }
    // An empty name finds the entry row at the end, whose cells are blank.
    static int row_of(plat::HWND d, const std::string& name) {
        for (int i = 0; i < count(d); ++i)
            if (cell(d, i, 0) == name) return i;
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
    // A click on the row's name, as the mouse gives it (18-pixel rows under the headings).
    static void choose(plat::HWND d, const std::string& name) {
        // For row 1 this gives y = 18 + 18 + 9 = 45, the middle of the row that runs from 36 to
        // 54.
        const plat::LPARAM at = plat::MAKELPARAM(40, 18 + 18 * row_of(d, name) + 9);
        plat::SendMessage(grid(d), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        plat::SendMessage(grid(d), plat::WM_LBUTTONUP, 0, at);
    }
    // Text typed into a cell of the named row; the edit stays open.
    static void type(plat::HWND d, const std::string& name, int column, const char* text) {
        // The column goes in the low word and the row in the high word.
        plat::DWORD packed = plat::MAKELONG(plat::WORD(column), plat::WORD(row_of(d, name)));
        ASSERT_EQ(plat::SendMessage(grid(d), plat::GRM_BEGINEDIT, 0, plat::LPARAM(&packed)), 1);
        // Only the edit window holds this text so far. It reaches the row when something ends the
        // edit: a button, work on another row, or GRM_ENDEDIT.
        plat::SetWindowText(plat::GetDlgItem(grid(d), plat::kGridEditId), text);
    }
    // Presses a button while the script goes on, which lets a test see a refused OK or the rows
    // after Delete. Returning the button from fill ends the dialog instead.
    static void press(plat::HWND d, int item) { plat::SendMessage(d, plat::WM_COMMAND, plat::WPARAM(item), 0); }
    // One line for each row as name|value|visibility; the blank entry row comes out as "||".
    static std::string rows(plat::HWND d) {
        std::string all;
        for (int i = 0; i < count(d); ++i) all += cell(d, i, 0) + "|" + cell(d, i, 1) + "|" + cell(d, i, 2) + "\n";
        return all;
    }
    DesignObject *r = nullptr, *b = nullptr, *w = nullptr;
    int dialogs = 0;
};

}  // namespace

// The area from 0,0 to 400,300 takes in the wire and both instances, so one sub-command has to
// reach objects of both kinds.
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

// T changes r, which the symbol defines, by giving the instance a copy of its own. The name cap
// exists in neither place, so T passes over it where A would add it.
TEST_F(Properties, SetValuesOfTheNamesThatExist) {
    pick(r);
    run(":property Tr:10,cap:2pF");
    ASSERT_TRUE(prop(r, "r"));
    EXPECT_STREQ(prop(r, "r")->value, "10");
    EXPECT_EQ(prop(r, "cap"), nullptr);
    // The symbol's value of r stays as it was; the instance has its own.
    const PropertyRecord* sym = nullptr;
    // Reads the list of the shared symbol directly, since every instance of it would change if the
    // edit had gone there.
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
    // S marks the property and R, after the plus sign, removes the marked one from the instance.
    run(":property S model+R");
    EXPECT_EQ(prop(r, "model"), nullptr);
}

// A plus sign inside 1e+5 or p+q stays in the value, "@+" gives a plus sign where one might be
// read as a separator, and "++" before r gives a single one. The "@;" ends the sub-command that
// adds t as x, so that T then finds t and sets it to p+q+r.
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

// The mark set by S holds for the sub-commands after it, so H, J, O and D all act on G. The words
// are stored as numbers: topright as 14, up as 1, and off as no visibility bits.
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
    // Each bad argument is reported on its own line and does not stop the next one. The size stays
    // 200.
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

// C waits for a click on the target and keeps the menu locked until then. The point 65,40 lies on
// the wire, which runs from 40,40 to 90,40.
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
    // This point is on b itself, so source and target are the same object and the copy is refused.
    event(EV_MOTION, 210, 110);
    event(EV_LEFT_DOWN, 210, 110, MOD_LEFT);
    EXPECT_EQ(out,
              "\n\aPlease select an item to which properties are to be copied.\n\aRecursive copy detected.  "
              "Command aborted.");
}

// Three sessions on the same instance, each starting from what the one before left: 3.5 is saved
// by the first, survives the cancelled second, and shows in the third.
TEST_F(Properties, TheDialogShowsTheModelPropertiesAndChangesAValue) {
    pick(b);
    std::string shown;
    dialog([&](plat::HWND d) {
        shown = rows(d);
        choose(d, "G");
        type(d, "G", 1, "3.5");
        return int(PROP_ITEM_OK);
    });
    run(":property");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, "G|1|All\n||\n");  // the protected primitive is no model property
    ASSERT_TRUE(prop(b, "G"));
    EXPECT_STREQ(prop(b, "G")->value, "3.5");
    // Cancel leaves the properties as they were.
    dialog([&](plat::HWND d) {
        choose(d, "G");
        type(d, "G", 1, "9");
        // The edit is ended first, so the 9 is already in the grid when Cancel comes. Cancel has
        // to drop changes the dialog has taken in, and not merely an open edit.
        plat::SendMessage(grid(d), plat::GRM_ENDEDIT, 0, 0);
        plat::SetDlgItemText(d, PROP_ITEM_SIZE, "300");
        return int(PROP_ITEM_CLOSE);
    });
    run(":property");
    EXPECT_STREQ(prop(b, "G")->value, "3.5");
    // The entry row adds a property; a size out of range is refused.
    std::string after;
    dialog([&](plat::HWND d) {
        choose(d, "");
        type(d, "", 0, "L");
        press(d, PROP_ITEM_DELETE);  // the entry row's text goes in, and nothing is deleted
        after = rows(d);
        type(d, "L", 1, "2nH");
        choose(d, "G");
        // 7 lies between -20 and 20, so this OK leaves the dialog open with a message. The -300
        // typed next is in range, and the negative sign is kept in the record.
        plat::SetDlgItemText(d, PROP_ITEM_SIZE, "7");
        press(d, PROP_ITEM_OK);  // refused
        plat::SetDlgItemText(d, PROP_ITEM_SIZE, "-300");
        return int(PROP_ITEM_OK);
    });
    run(":property");
    EXPECT_EQ(after, "G|3.5|All\nL||All\n||\n");
    ASSERT_TRUE(prop(b, "L"));
    EXPECT_STREQ(prop(b, "L")->value, "2nH");
    EXPECT_EQ(prop(b, "G")->size, -300);
    EXPECT_NE(
        std::find(boxes.begin(), boxes.end(), "Scale must be an integer between (-10000 and -20) or (20 and 10000)"),
        boxes.end());
}

// A click on G and a shifted click on K choose rows 0 to 2, so H between them must change as well.
TEST_F(Properties, TheChoiceListsChangeTheRowsChosenAndShowWhatTheyAgreeOn) {
    pick(b);
    run(":property A H:2+A K:3");
    std::string lists, visible;
    dialog([&](plat::HWND d) {
        choose(d, "G");
        const plat::LPARAM h = plat::MAKELPARAM(40, 18 + 18 * row_of(d, "K") + 9);
        plat::SendMessage(grid(d), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON | plat::MK_SHIFT, h);
        plat::SendMessage(grid(d), plat::WM_LBUTTONUP, 0, h);
        // CB_SETCURSEL sends no notification of its own, so the selection change, code 1, is sent
        // by hand; without it the dialog would not learn of the choice.
        plat::SendDlgItemMessage(d, PROP_ITEM_ORIENTATION, plat::CB_SETCURSEL, 2, 0);  // Up
        plat::SendMessage(d, plat::WM_COMMAND, plat::MAKEWPARAM(PROP_ITEM_ORIENTATION, 1),
                          plat::LPARAM(plat::GetDlgItem(d, PROP_ITEM_ORIENTATION)));
        plat::SendDlgItemMessage(d, PROP_ITEM_VISIBLE, plat::CB_SETCURSEL, 3, 0);  // Value
        plat::SendMessage(d, plat::WM_COMMAND, plat::MAKEWPARAM(PROP_ITEM_VISIBLE, 1),
                          plat::LPARAM(plat::GetDlgItem(d, PROP_ITEM_VISIBLE)));
        visible = rows(d);
        // With G alone chosen, the lists must show that row's settings: entry 3 for visibility and
        // entry 2 for orientation, which is stored as 1.
        choose(d, "G");
        for (int item : {PROP_ITEM_VISIBLE, PROP_ITEM_ORIENTATION})
            lists += std::to_string(plat::SendDlgItemMessage(d, item, plat::CB_GETCURSEL, 0, 0)) + " ";
        return int(PROP_ITEM_OK);
    });
    run(":property");
    EXPECT_EQ(visible, "G|1|Value\nH|2|Value\nK|3|Value\n||\n");
    EXPECT_EQ(lists, "3 2 ");
    for (const char* name : {"G", "H", "K"}) {
        ASSERT_TRUE(prop(b, name));
        EXPECT_EQ(prop(b, name)->orientation, 1) << name;
    }
}

// Round 0 sets widths of 50, 60 and 70 and leaves with OK, round 1 sets 99 and cancels, and round
// 2 only reads. Each round reads before it sets, so widths ends with what the last opening showed.
TEST_F(Properties, TheDialogReopensWithTheColumnWidthsLeftAtOK) {
    pick(b);
    int widths[3] = {};
    for (int round = 0; round < 3; ++round) {
        dialog([&, round](plat::HWND d) {
            for (int k = 0; k < 3; ++k) {
                widths[k] = int(plat::SendMessage(grid(d), plat::GRM_GETCOLWIDTH, plat::WPARAM(k), 0));
                if (round == 0) plat::SendMessage(grid(d), plat::GRM_SETCOLWIDTH, plat::WPARAM(k), 50 + 10 * k);
                if (round == 1) plat::SendMessage(grid(d), plat::GRM_SETCOLWIDTH, plat::WPARAM(k), 99);
            }
            return int(round == 1 ? PROP_ITEM_CLOSE : PROP_ITEM_OK);
        });
        run(":property");
    }
    // Closing with Cancel keeps the widths of the OK before.
    EXPECT_EQ(widths[0], 50);
    EXPECT_EQ(widths[1], 60);
    EXPECT_EQ(widths[2], 70);
}

// While busy answers true, the dialog still opens, but OK is disabled and the value column is
// locked. The run also leaves no propertymode variable behind.
TEST_F(Properties, TheDialogOpensForViewingOnlyWhileTheSimulatorIsBusy) {
    pick(b);
    bool ok_enabled = true;
    int locked = 0;
    dialog([&](plat::HWND d) {
        ok_enabled = plat::IsWindowEnabled(plat::GetDlgItem(d, PROP_ITEM_OK)) != 0;
        locked = int(plat::SendMessage(grid(d), plat::GRM_COLSTATE, 1, 0));
        return int(PROP_ITEM_CLOSE);
    });
    ed_hooks().busy = [] { return true; };
    run(":property");
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(ok_enabled);
    EXPECT_EQ(locked & plat::GRCOL_LOCKED, plat::GRCOL_LOCKED);
    EXPECT_EQ(user_var_get("propertymode"), nullptr);
}

// The double click at 305,205 falls inside the symbol's box around 300,200 and opens the dialog
// without a selection. "out 1" becomes the name out, and the refused a.b must then leave that name
// standing, so the order of the two texts matters.
TEST_F(Properties, ANameFromAPropertyIsCutAtItsBlankAndOneWithADotIsRefused) {
    put(root / "work" / "named.sym",
        "[symbol2]\nbbox -8 -8 8 8\nport 0 0 45 0 p symbol 1 0 0 0\n[attributes]\np 0 12 50 0 1 "
        "Inst_name:P\n[layers]\nr 0 -8 -8 8 8\n");
    DesignObject* n = place("named", 300, 200, "N1");
    ASSERT_TRUE(n);
    run(":unselect");
    for (const char* typed : {"out 1", "a.b"}) {
        dialog([&](plat::HWND d) {
            type(d, "Inst_name", 1, typed);
            return int(PROP_ITEM_OK);
        });
        event(EV_LEFT_DOUBLE, 305, 205);
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_STREQ(n->labels->text, "out");
    EXPECT_NE(out.find("\nSymbol name must not contain \".\" or double quotes: a.b\n"), std::string::npos);
}
