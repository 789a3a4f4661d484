// Every part of the "RF Parts" menu placed once from its menu item, a port wired to each of its
// pins, with an RF source: the system netlister writes it as the engine's element, and the engine
// reads the netlist and analyses it without a message.
#include <algorithm>
#include <map>

#include "menufile.h"
#include "netlisting.h"

namespace {

// Pin names in the netlister's order of the ports: runs of digits compare as numbers.
bool pin_before(const std::string& a, const std::string& b) {
    // Each name has its own position, because equal numbers can be written with different lengths,
    // as in 2 and 02.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // The runs compare by value, so P2 comes before P10, where a plain text comparison
            // would put P10 first. Equal values are skipped and the rest of the names decides.
            const long x = std::stol(a.substr(i, ei - i)), y = std::stol(b.substr(j, ej - j));
            if (x != y) return x < y;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one name is used up, the one with less left comes first. Equal names give false both
    // ways, as std::sort requires.
    return a.size() - i < b.size() - j;
}

// One item as the menu offers it: the submenu's name, the text shown, and the command it runs,
// such as ":get mramp".
struct MenuPart {
    std::string menu, label, command;
};

// Adds to the netlisting fixture the menu read as a list of parts, and helpers that build a design
// through the same commands a user gives. The tests use the helpers to place a part, give it
// properties, and wire a named port to each pin.
class RfParts : public Netlisting {
protected:
    // The loaded menus are dropped after the path is set, so the next menu_get reads them afresh
    // through that path.
    void SetUp() override {
        Netlisting::SetUp();
        ASSERT_EQ(path_set_k_path(lib.c_str()), nullptr);
        menu_free_all();
        menu_free_tables();
    }
    // Menus go before the base fixture is taken down, so that none stay loaded for the next test.
    void TearDown() override {
        menu_free_all();
        menu_free_tables();
        Netlisting::TearDown();
    }
    // The items of the menu's submenus, in order, as the menu files give them.
    static std::vector<MenuPart> menu_parts() {
        std::vector<MenuPart> out;
        UserMenu* top = menu_get("rfparts");
        for (UserMenu* sub : top->subs) {
            // This call loads the submenu; its labels, kinds and command_base are used only
            // afterwards.
            menu_get(sub->name.c_str());
            // Counts only the items of kind 1, because the others have no command number. If the
            // second of three items is of another kind, the third has command_base + 1, not + 2.
            int command = 0;
            for (std::size_t i = 0; i < sub->labels.size(); ++i)
                if (sub->kinds[i] == 1)
                    out.push_back({sub->name, sub->labels[i], menu_item_command(sub->command_base + command++)});
        }
        return out;
    }
    // A property of the instance, else of its symbol.
    static const PropertyRecord* property(const DesignObject* o, const char* name) {
        // The instance's own copy wins over the symbol's default, so a value given with set() is
        // the one found.
        if (const PropertyRecord* p = prop(o, name)) return p;
        return o->cell && o->cell->proto ? prop(o->cell->proto, name) : nullptr;
    }
    static std::string value(const DesignObject* o, const char* name) {
        const PropertyRecord* p = property(o, name);
        // A property that is absent and one without a value both read as empty, so callers can
        // compare the result without a check for null.
        return p && p->value ? p->value : "";
    }
    // Runs a menu command at a point and returns the head of the object list, where a new object
    // goes. If nothing was placed, the head is an older object or null, which is why the tests
    // check the cell's name.
    DesignObject* place(const std::string& command, int x, int y) {
        run(":point " + std::to_string(x) + " " + std::to_string(y) + ";" + command);
        return ed_design.objects;
    }
    // The command works on the current set, so the object is made its only member and the set is
    // emptied again before other commands run.
    void label(DesignObject* o, const std::string& name) {
        select_clear();
        select_add(o, &ed_design.selection);
        run(":relabel " + name);
        select_clear();
    }
    void set(DesignObject* o, const std::string& property) {
        select_clear();
        select_add(o, &ed_design.selection);
        run(":property a " + property);
        select_clear();
    }
    // A port at some distance from a pin, wired to it and named p<n>.
    void port_at(const PinRecord* p, int n) {
        // For a pin at 320,320 the first port goes to 160,416 and a second one to 160,512. The
        // step grows with n, so ports for pins at the same height do not land on each other.
        const int x = p->x - 160, y = p->y + 96 * n;
        DesignObject* port = place(":get mrunhier", x, y);
        // The placed port is still selected, so the set is emptied before the wire is drawn
        // between the two digitised points. The port's pointer is kept for the name, since the
        // wire is a newer object.
        run(":unselect;:point " + std::to_string(port->pins->x) + " " + std::to_string(port->pins->y) + ";:point " +
            std::to_string(p->x) + " " + std::to_string(p->y) + ";:wire");
        label(port, "p" + std::to_string(n));
    }
};

}  // namespace

// The titles are compared whole and in order, with the ampersands that mark their access keys. Of
// the parts, one or two from each submenu are looked up by menu, label and command together.
TEST_F(RfParts, TheMenuGroupsThePartsAsAUserLooksForThem) {
    UserMenu* top = menu_get("rfparts");
    ASSERT_TRUE(top->flags & MENU_LOADED) << out;
    EXPECT_EQ(top->labels, (std::vector<std::string>{"&Sources and Ports", "&Amplifiers and Mixers", "&Filters",
                                                     "&Passive Parts", "&Lines", "P&robes"}));
    const std::vector<MenuPart> parts = menu_parts();
    auto has = [&](const std::string& menu, const std::string& label, const std::string& command) {
        return std::any_of(parts.begin(), parts.end(), [&](const MenuPart& p) {
            return p.menu == menu && p.label == label && p.command == command;
        });
    };
    EXPECT_TRUE(has("rf_src", "RF source", ":get mrsource"));
    EXPECT_TRUE(has("rf_amp", "Amplifier", ":get mramp"));
    EXPECT_TRUE(has("rf_amp", "Mixer", ":get mrmixe"));
    EXPECT_TRUE(has("rf_flt", "Butterworth band-pass filter", ":get mrbbpf"));
    EXPECT_TRUE(has("rf_pas", "Attenuator", ":get mratte"));
    EXPECT_TRUE(has("rf_lin", "Microstrip line", ":get mrtrl3"));
    EXPECT_TRUE(has("rf_prb", "Voltage probe", ":get mrvp"));
}

// The symbol's properties carry the engine element's parameters with the catalogue's defaults,
// its required ones shown; the amplifier also shows its gain and noise figure.
TEST_F(RfParts, APartCarriesItsElementsParametersWithTheirDefaults) {
    struct Case {
        const char* part;
        const char* property;
        const char* value;
        bool shown;
    } cases[] = {
        {"mramp", "primitive", "AMP*", false}, {"mramp", "MS12", "1R", false},  {"mramp", "MS21", "1R", true},
        {"mramp", "NF", "0DB", true},          {"mrmixe", "FLO", "1MHZ", true}, {"mrmixe", "PLO", "0DBM", false},
        {"mrbbpf", "FL", "0HZ", true},         {"mrbbpf", "N", "1", true},      {"mratte", "VSWR1", "1", false},
    };
    // Holds each part under its name, so several cases for one part look at a single instance.
    std::map<std::string, DesignObject*> placed;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.property);
        DesignObject*& o = placed[c.part];
        // The lookup above has already added an entry, so the size is 1 for the first part: mramp
        // goes to x = 160, mrmixe to 320, mrbbpf to 480 and mratte to 640.
        if (!o) o = place(std::string(":get ") + c.part, 160 * int(placed.size()), 0);
        ASSERT_TRUE(o && o->cell && std::string(o->cell->name) == c.part) << out;
        const PropertyRecord* p = property(o, c.property);
        ASSERT_TRUE(p);
        EXPECT_STREQ(p->value, c.value);
        // A property counts as shown only if it has a positive size and the lowest flag bit is
        // set.
        EXPECT_EQ(p->size > 0 && (p->flags & 1), c.shown);
    }
}

// Each part gets a design of its own, which is written to disk, netlisted from that file, and then
// parsed and analysed by the engine. A failure is reported under the menu, label and part of the
// trace.
TEST_F(RfParts, EachPartOfTheMenuNetlistsAndTheEngineAnalysesIt) {
    const std::vector<MenuPart> parts = menu_parts();
    // Without a lower bound, a menu that failed to load would give an empty list and the loop
    // below would pass without testing a part.
    ASSERT_GE(parts.size(), 70u);
    const fs::path work = root / "work";
    // A one-port of network data for the n-port parts, read whatever its device is named.
    std::ofstream(work / "p.s1p") << "# GHZ S MA R 50\n0.5 0.5 0\n2 0.5 0\n";
    // Data at 0.5 and 2 GHz for three and four ports. Each frequency has one row for each port,
    // holding a magnitude and an angle for each port; only the first row begins with the
    // frequency.
    std::ofstream(work / "p.s3p") << "# GHZ S MA R 50\n0.5 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n"
                                     "2 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n";
    std::ofstream(work / "p.s4p") << "# GHZ S MA R 50\n"
                                     "0.5 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
                                     "2 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n";
    for (const MenuPart& m : parts) {
        // Drops the five characters of ":get " and leaves the symbol's name.
        const std::string part = m.command.substr(5);
        SCOPED_TRACE(m.menu + " " + m.label + " (" + part + ")");
        if (part == "mrsource" || part == "mrunhier" || part == "gnd") continue;  // in every design below
        // Removes the design of the part before, so that a message can only come from this one.
        // Pointers from the last pass are not used after it.
        run(":empty");
        DesignObject* o = place(m.command, 320, 320);
        ASSERT_TRUE(o && o->cell) << out;
        ASSERT_EQ(std::string(o->cell->name), part);
        std::vector<const PinRecord*> pins;
        for (const PinRecord* p = o->pins; p; p = p->next) pins.push_back(p);
        // The ports are numbered in this order, so port p1 must go to the pin that the netlister
        // counts first. The list in the record need not be in that order.
        std::sort(pins.begin(), pins.end(),
                  [](const PinRecord* a, const PinRecord* b) { return pin_before(a->names->text, b->names->text); });
        // A part without pins goes with a line between two ports; the substrates with a line on them.
        if (pins.empty()) {
            // The line is chosen to suit the part: mrtrl4 on mrsl, mrtrl3 on mrms, and mrtrl1 for
            // other parts without pins. Its pins then take the place of the part's own, so there
            // is something to wire below.
            DesignObject* line = place(part == "mrsl"   ? ":get mrtrl4"
                                       : part == "mrms" ? ":get mrtrl3"
                                                        : ":get mrtrl1",
                                       320, 640);
            for (const PinRecord* p = line->pins; p; p = p->next) pins.push_back(p);
        }
        for (std::size_t i = 0; i < pins.size(); ++i) port_at(pins[i], int(i) + 1);
        // Values a user gives: the filters' band edges, the substrates' heights and permittivity.
        static const std::map<std::string, std::vector<std::string>> kGiven = {{"mrblpf", {"FC:1GHZ"}},
                                                                               {"mrbhpf", {"FC:1GHZ"}},
                                                                               {"mrclpf", {"FC:1GHZ"}},
                                                                               {"mrchpf", {"FC:1GHZ"}},
                                                                               {"mrbbpf", {"FL:0.9GHZ", "FU:1.1GHZ"}},
                                                                               {"mrbbsf", {"FL:0.9GHZ", "FU:1.1GHZ"}},
                                                                               {"mrcbpf", {"FL:0.9GHZ", "FU:1.1GHZ"}},
                                                                               {"mrcbsf", {"FL:0.9GHZ", "FU:1.1GHZ"}},
                                                                               {"mrms", {"H:0.635MM", "ER:9.8"}},
                                                                               {"mrsl", {"B:1.27MM", "ER:9.8"}}};
        // A part that is not in the table is run with the defaults of its symbol.
        if (auto g = kGiven.find(part); g != kGiven.end())
            for (const std::string& v : g->second) set(o, v);
        // The number of pins picks the data file, so a part with three pins reads p.s3p. This has
        // to come after the pins are collected.
        if (property(o, "file")) {
            set(o, "file:" + (work / ("p.s" + std::to_string(pins.size()) + "p")).string());
            set(o, "device:D1");
        }
        // A part whose medium is MS gets a substrate placed beside it. The test looks at the part
        // and not at an added line, for which the part itself is the substrate.
        if (value(o, "medium") == "MS") {
            DesignObject* ms = place(":get mrms", 640, 640);
            set(ms, "H:0.635MM");
            set(ms, "ER:9.8");
        }
        if (value(o, "medium") == "SL") {
            DesignObject* sl = place(":get mrsl", 640, 640);
            set(sl, "B:1.27MM");
            set(sl, "ER:9.8");
        }
        // Every design but that of mrmtsour gets a separate source.
        if (part != "mrmtsour") place(":get mrsource", 640, 800);
        const std::string file = (work / "rf.sch").string();
        run(":write " + file);
        ASSERT_TRUE(fs::exists(file)) << out;
        const std::string log = (work / "rf.log").string();
        EXPECT_EQ(netlist(file), 0) << slurp(log);
        const std::string sph = slurp(work / "rf.sph");
        // The spaces on both sides make the element's name match as a whole word, such as " AMP*
        // ", and not as a piece of a longer one. Four parts are left out of this check and are
        // only run.
        if (part != "mrms" && part != "mrsl" && part != "mrmtsour" && part != "mrvar") {
            EXPECT_NE(sph.find(" " + value(o, "primitive") + " "), std::string::npos) << sph;
        }
        // The engine reads it and runs it without a message.
        const std::string path = (work / "rf.sph").string();
        // The engine is started and the file opened before parsing, and the messages are cleared
        // after both, so that said() holds only those of parsing and analysis.
        ASSERT_EQ(SysInitializeEngine(work.c_str(), collect), 1);
        ASSERT_EQ(fm_open(path.c_str()), 0);
        said().clear();
        EXPECT_EQ(SysParsing(sph.c_str(), path.c_str(), collect), 0) << sph << slurp(file);
        // The first two callbacks answer 0 and ignore the results, as only the messages gathered
        // by collect matter here.
        SysAnalysisCallbacks callbacks{
            [](const char*, const char*, const char*, const char*, const char*, double, const char*) { return 0; },
            [] { return 0; }, collect};
        EXPECT_EQ(SysAnalysis(&callbacks), 1) << sph;
        // Any message fails the part, even where parsing and analysis returned success.
        for (const std::string& s : said()) ADD_FAILURE() << s << "\n" << sph;
        EXPECT_EQ(fm_close(), 0);
        // Closed on each pass, so the next part starts with a freshly initialised engine.
        SysCloseEngine();
    }
}
