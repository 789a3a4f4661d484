// The net model: bus widths, default names and names in use, route shaping, making wires
// between pins, wires and free ends with their width checks, and the reconnection after a
// delete or a copy, with undo across it all.
#include "dbtest_util.h"
#include "edmem.h"
#include "nets.h"
#include "plat/messages.h"
#include "rdschsym.h"

namespace {

class Nets : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        nets_install();
        undo_set_recording(true);
        // Unmodelled blocks with a bus pin and a plain pin; a modelled resistor.
        put(root / "work" / "blk.sym",
            "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a[0:3] symbol 0 -16 0 0\nport 16 0 45 0 b symbol 0 16 0 0\n"
            "[attributes]\n[layers]\nr 0 -8 -4 8 4\n");
        put(root / "work" / "rm.sym",
            "[symbol2]\nbbox -16 -8 16 8\nport -16 0 45 0 a symbol 0 -16 0 0\nport 16 0 45 0 b symbol 0 16 0 0\n"
            "[attributes]\np 0 12 50 0 -1 model:RES\n[layers]\nr 0 -8 -4 8 4\n");
    }
    void TearDown() override {
        db_net_hooks() = DbNetHooks{};
        DbFixture::TearDown();
    }
    DesignObject* place(const char* symbol, int x, int y, const char* label) {
        DesignObject* proto = nullptr;
        EXPECT_EQ(cell_load(symbol, &proto, 1), DB_DONE);
        DesignObject* o = db_copy_object(proto, 0, 0, x, y, 0, 0, 1, 0, &ed_design.objects);
        free_text_list(o->labels);
        o->labels = nullptr;
        text_append(x, y + 12, 100, 0, 0, label, &o->labels);
        return o;
    }
    static PointNode* pts(std::initializer_list<std::pair<int, int>> xy) {
        PointNode* head = nullptr;
        for (auto& p : xy) point_append(p.first, p.second, &head);
        return head;
    }
    static std::string route(const DesignObject* o) {
        std::string s;
        for (const PointNode* p = o->points; p; p = p->next)
            s += "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
        return s;
    }
    DesignObject* wire(std::initializer_list<std::pair<int, int>> xy, const char* name) {
        TextRecord* l = nullptr;
        text_append(0, 0, 100, 0, 0, name, &l);
        return db_add_object(OBJ_WIRE, 0, pts(xy), 100, 0, l, nullptr, nullptr, &ed_design.objects);
    }
    DesignObject* make(std::initializer_list<std::pair<int, int>> xy, DesignObject* s, DesignObject* e,
                       const char* name = nullptr, int sdir = DIR_NONE, int edir = DIR_NONE) {
        PointNode* p = pts(xy);
        const PointNode* l = last_point(p);
        DesignObject* w = make_wire(p, s, p->x, p->y, sdir, e, l->x, l->y, edir, name);
        free_point_list(p);
        return w;
    }
    static std::string name(const DesignObject* o) { return object_label_text(o) ? object_label_text(o) : ""; }
    void set(const char* var, const char* value) { EXPECT_EQ(builtin_set(builtin_find(var), value), 0) << var; }
};

}  // namespace

TEST_F(Nets, BusWidthsOfTheGrammar) {
    const struct {
        const char* name;
        int width;
        const char* message;
    } cases[] = {
        {"n#12", 1, ""},
        {"d[0:7]", 8, ""},
        {"d<7-0>", 8, ""},
        {"d[7:0]", 8, ""},
        {"a[0:3,5]", 5, ""},
        {"a,b[0:3]", 5, ""},
        {",a", 2, ""},
        {"a[x]", 0, "Badly formed bus name: x]"},
        {"a[3:]", 0, "Badly formed number in bus name: ]"},
        {"d[0:7", 8, "\nWarning: Bad closing bracket in a bus name: "},
        {"d[0:7>", 8, "\nWarning: Bad closing bracket in a bus name: >"},
        // Indices and widths past what a width can hold.
        {"d[-2000000000:2000000000]", 0, "Bus too big: d[-2000000000:2000000000]"},
        {"d[0:99999999999]", 0, "Bus too big: d[0:99999999999]"},
        {"d[0:2000000000],e[0:2000000000]", 0, "Bus too big: d[0:2000000000],e[0:2000000000]"},
    };
    for (auto& c : cases) {
        out.clear();
        EXPECT_EQ(bus_width(c.name), c.width) << c.name;
        EXPECT_EQ(out, c.message) << c.name;
    }
}

TEST_F(Nets, DefaultNamesSkipNamesInUse) {
    wire({{0, 0}, {10, 0}}, "n#0");
    DesignObject* c = place("conn", 100, 0, "n#1");
    ed_vars.uniqueid = 0;
    char* n = net_default_name(1);
    EXPECT_STREQ(n, "n#2");  // n#0 a wire's, n#1 a connector's
    nu_free(n);
    n = net_default_name(4);
    EXPECT_STREQ(n, "n#3[0-3]");
    nu_free(n);
    EXPECT_EQ(name_in_use("n#0", nullptr, nullptr), 1);
    EXPECT_EQ(name_in_use("n#1", nullptr, nullptr), 2);
    EXPECT_EQ(name_in_use("n#1", c, nullptr), 0);
    EXPECT_EQ(name_in_use("N#0", nullptr, nullptr), 0);
}

TEST_F(Nets, DefaultNamesPastTheLargestCounterStartAgainFromZero) {
    // A design read with an instance numbered one below the largest int leaves the counter there.
    place("blk", 0, 0, "U#2147483646");
    uniq_fixup(ed_design.objects);
    char* n = net_default_name(1);
    EXPECT_STREQ(n, "n#2147483647");
    nu_free(n);
    n = net_default_name(1);
    EXPECT_STREQ(n, "n#0");
    nu_free(n);
}

TEST_F(Nets, RouteOfTwoPointsLeavingAPinSideways) {
    set("snapgridsize", "8");
    set("visgridsize", "16");
    PointNode* p = pts({{0, 0}, {100, 40}});
    PointNode* r = shape_route(p, nullptr, 1, nullptr, 1);
    DesignObject tmp{};
    tmp.points = r;
    EXPECT_EQ(route(&tmp), "(0,0)(16,0)(16,40)(100,40)");
    free_point_list(r);
    // Other directions: one corner per slanted segment, horizontal first when wider.
    r = shape_route(p, nullptr, DIR_NONE, nullptr, DIR_NONE);
    tmp.points = r;
    EXPECT_EQ(route(&tmp), "(0,0)(100,0)(100,40)");
    free_point_list(r);
    set("allanglewires", "YES");
    r = shape_route(p, nullptr, 1, nullptr, 1);
    tmp.points = r;
    EXPECT_EQ(route(&tmp), "(0,0)(100,40)");
    free_point_list(r);
    free_point_list(p);
}

TEST_F(Nets, WireBetweenPortsOfDifferentWidthsTakesTheStartsWidth) {
    set("ercms", "NO");
    DesignObject* a = place("blk", 0, 0, "U1");
    DesignObject* b = place("blk", 100, 0, "U2");
    ed_vars.uniqueid = 7;
    // From U2's a[0:3] (at 84,0) back to U1's b (at 16,0).
    DesignObject* w = make({{84, 0}, {16, 0}}, b, a);
    ASSERT_TRUE(w);
    EXPECT_NE(out.find("\nWarning: ports a[0:3] and b have different widths"), std::string::npos) << out;
    EXPECT_EQ(name(w), "n#7[0-3]");
    EXPECT_EQ(w->start_obj, b);
    EXPECT_EQ(w->end_obj, a);
    EXPECT_TRUE(b->pins->wire == w);
    EXPECT_EQ(b->pins->names->size, -45);  // the pin shows connected
    // With the check on, the same wire is refused and nothing is added.
    set("ercms", "YES");
    DesignObject* before = ed_design.objects;
    DesignObject* c = place("blk", 0, 100, "U3");
    DesignObject* d = place("blk", 100, 100, "U4");
    before = ed_design.objects;
    out.clear();
    EXPECT_EQ(make({{84, 100}, {16, 100}}, d, c), nullptr);
    EXPECT_EQ(out, "QC/ERC error: ports a[0:3] and b have different widths");
    EXPECT_EQ(ed_design.objects, before);
    EXPECT_FALSE(d->pins->wire);
}

TEST_F(Nets, ShortingTwoNamedNets) {
    const struct {
        const char* second;
        const char* ercms;
        int answer;
        const char* want;  // the new wire's net name, or null when refused
        const char* message;
    } cases[] = {
        {"b[4:7]", "NO", 0, "a[0:3]", "Shorting nodes a[0:3] and b[4:7]"},
        {"b", "NO", 0, "a[0:3]", "Shorting nodes a[0:3] and b\nWarning: Connecting nodes of different widths"},
        {"b", "YES", plat::IDOK, nullptr, "Node widths are different, cannot connect"},
        {"b[4:7]", "YES", plat::IDCANCEL, nullptr, "\n\aCommand aborted"},
        {"n#40[0-3]", "YES", 0, "a[0:3]", ""},  // a default name: no question, it takes the other name
    };
    for (auto& c : cases) {
        db_free_design();
        set("ercms", c.ercms);
        DesignObject* s = wire({{0, 0}, {0, 100}}, "a[0:3]");
        DesignObject* e = wire({{100, 0}, {100, 100}}, c.second);
        int asked = 0;
        ed_hooks().message_box = [&](const char* text, unsigned) {
            ++asked;
            EXPECT_EQ(std::string(text), std::string("The new wire will short these two wires:\na[0:3]\n") + c.second);
            return c.answer == plat::IDOK ? int(ED_ID_OK) : int(ED_ID_CANCEL);
        };
        out.clear();
        DesignObject* w = make({{0, 50}, {100, 50}}, s, e);
        EXPECT_EQ(out, c.message) << c.second << " " << c.ercms;
        if (!c.want) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_TRUE(w) << c.second;
        EXPECT_EQ(name(w), c.want);
        EXPECT_EQ(name(e), c.want);  // both nets take the start wire's name
        EXPECT_EQ(name(s), c.want);
        EXPECT_EQ(w->start_obj, s);
        EXPECT_EQ(w->end_obj, e);
    }
}

TEST_F(Nets, ANewWirePicksUpFreeEndsNearIt) {
    set("ercms", "NO");
    // A free end 3 units below the new wire's path, and a default-named wire.
    DesignObject* named = wire({{50, -60}, {50, -3}}, "clk");
    ed_vars.uniqueid = 5;
    DesignObject* w = make({{0, 0}, {100, 0}}, nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(named->end_obj, w);  // joined through a junction on the new wire
    EXPECT_EQ(name(w), "clk");     // a user name wins over a default one
    // Between two user names the new wire's name wins.
    DesignObject* other = wire({{200, -60}, {200, -2}}, "data");
    DesignObject* v = make({{150, 0}, {250, 0}}, nullptr, nullptr, "bus_x");
    ASSERT_TRUE(v);
    EXPECT_EQ(other->end_obj, v);
    EXPECT_EQ(name(v), "bus_x");
    EXPECT_EQ(name(other), "bus_x");
}

TEST_F(Nets, CopyReconnectsPinsAndDeleteRenamesASplitNet) {
    set("ercms", "NO");
    DesignObject* r = place("rm", 0, 0, "R1");
    // A wire whose free end lies where a copy's pin will land.
    DesignObject* lead = wire({{84, 40}, {84, 80}}, "in");
    undo_next_step();
    select_add(r, &ed_design.selection);
    PointNode* at = pts({{100, 40}});
    copy_set(ed_design.selection, 0, 0, at, 1, 1, 0);
    free_point_list(at);
    DesignObject* copy = ed_design.selection;
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, r);
    ASSERT_EQ(lead->start_obj, copy) << dump();
    EXPECT_EQ(copy->pins->wire, lead);
    undo_next_step();
    // Undo takes the copy and its attachment back.
    cm_undo("");
    EXPECT_EQ(lead->start_obj, nullptr);
    bool copy_there = false;
    for (DesignObject* o = ed_design.objects; o; o = o->next) copy_there |= o == copy;
    EXPECT_FALSE(copy_there);

    // A branch on a trunk, whose start also touches the end of a rail: once the trunk is
    // deleted the branch is reconnected to the rail and its net takes the rail's name.
    db_free_design();
    undo_set_recording(true);
    DesignObject* trunk = wire({{0, 0}, {200, 0}}, "vdd");
    DesignObject* branch = wire({{100, 0}, {100, 50}}, "vdd");
    DesignObject* rail = wire({{100, -50}, {100, -1}}, "gnd");
    db_connect(branch, nullptr, trunk, 1);
    undo_next_step();
    db_delete_object(trunk, &ed_design.objects, 0);
    EXPECT_EQ(branch->start_obj, rail);
    EXPECT_EQ(name(branch), "gnd");
    undo_next_step();
    cm_undo("");
    EXPECT_EQ(branch->start_obj, trunk);
    EXPECT_EQ(name(branch), "vdd");
    EXPECT_EQ(rail->pins, nullptr);
}

TEST_F(Nets, ModelledElementsDoNotWireToEachOther) {
    DesignObject* a = place("rm", 0, 0, "R1");
    DesignObject* b = place("rm", 32, 0, "R2");  // R1's b pin on R2's a pin
    EXPECT_EQ(reconnect(a), 0);
    EXPECT_FALSE(a->pins->next->wire);
    EXPECT_FALSE(b->pins->wire);
    // An unmodelled block on a modelled one is joined by a short wire.
    DesignObject* u = place("blk", 64, 100, "U1");
    DesignObject* m = place("rm", 32, 100, "R3");  // R3's b at (48,100) on U1's a[0:3]
    set("ercms", "NO");
    EXPECT_EQ(reconnect(u), 1);
    ASSERT_TRUE(u->pins->wire);
    EXPECT_EQ(u->pins->wire->end_obj, m);
}
