// Moving and rotating part of a crowded design, and undoing it, leaves the design, its
// connections, the undo journal and the messages exactly as recorded in the golden file: free
// wire ends land on pins, on wire corners, on other wire ends and on buses. The golden
// file keeps a digest of each state and the messages (scripts/update-goldens takes a new one); a
// difference also writes the whole text beside the golden file's name in the temp folder.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "cmxform.h"
#include "editing_fixture.h"
#include "golden.h"
#include "undodb.h"

namespace {

// A fixed 31-bit generator, so the design is the same on every machine.
struct Lcg {
    std::uint32_t s;
    int next(int n) {
        s = s * 1103515245u + 12345u;
        return int((s >> 16) & 0x7fff) % n;
    }
};

// A lattice of cells, each with some of: a resistor, wires on its pins with corners and free
// ends, a junction wire, a short free wire and a bus stretch that wires end on.
std::string crowded_design(int columns, int rows) {
    Lcg r{12345};
    std::string wires, uses, buses;
    int n = 0;
    auto pt = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const int x = col * 64, y = row * 48;
            const std::string id = std::to_string(n++);
            const bool inst = r.next(4) != 0;
            if (inst) {
                uses += "use rm " + pt(x, y + 12) + " 100 0 R" + id + "\nxform 0 " + pt(x, y) + "\n";
                if (r.next(3) != 0)
                    wires += "w " + pt(x - 24, y + 4) + " 100 0 na" + id + " rm.R" + id + ".a " + pt(x - 16, y) + " " +
                             pt(x - 32, y) + " " + pt(x - 32, y + 8 * r.next(3)) + " free\n";
            }
            const int bend = 8 * (1 + r.next(3));
            const std::string from = inst ? "rm.R" + id + ".b" : "free";
            wires += "w " + pt(x + 24, y + 4) + " 100 0 nb" + id + " " + from + " " + pt(x + 16, y) + " " +
                     pt(x + 32, y) + " " + pt(x + 32, y + bend) + " free\n";
            if (r.next(3) == 0)  // a branch from the corner's leg
                wires += "w " + pt(x + 36, y + 4) + " 100 0 nb" + id + " junction " + pt(x + 32, y + 4) + " " +
                         pt(x + 48, y + 4) + " free\n";
            if (r.next(4) == 0)  // some of them two wide
                wires += "w " + pt(x + 4, y + 36) + " 100 0 nf" + id + (r.next(2) ? "[0:1]" : "") + " free " +
                         pt(x, y + 32) + " " + pt(x + 16 * (1 + r.next(2)), y + 32) + " free\n";
            if (r.next(5) == 0) {
                buses += "b " + pt(x - 8, y + 24) + "\n" + pt(x + 40, y + 24) + "\n_\n";
                wires += "w " + pt(x + 12, y + 20) + " 100 0 nc" + id + " bundle " + pt(x + 8, y + 24) + " " +
                         pt(x + 8, y + 16) + " free\n";
            }
        }
    return "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n" + wires + buses + "[cell use]\n" + uses + "[comments]\n";
}

class MoveNets : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        ed_vars.snapgridsize = 8;
        put(root / "work" / "crowded.sch", crowded_design(9, 7));
        undo_set_recording(false);
        ASSERT_EQ(load("crowded"), DB_DONE) << out;
        undo_set_recording(true);
        out.clear();
    }
    std::string full;  // every state in full

    // Every object in list order, its links named by their places in the list, the selection,
    // the journal of both steps and the messages since the last record.
    std::string record() {
        std::vector<const void*> order;
        for (const DesignObject* o = ed_design.objects; o; o = o->next) order.push_back(o);
        auto at = [&](const void* o) -> std::string {
            if (!o) return "-";
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i] == o) return std::to_string(i);
            return "x";
        };
        auto pin_at = [](const DesignObject* o, const PinRecord* p) -> std::string {
            if (!p) return "-";
            int i = 0;
            for (const PinRecord* q = o ? o->pins : nullptr; q; q = q->next, ++i)
                if (q == p) return std::to_string(i);
            return "?";
        };
        std::string s;
        int i = 0;
        for (const DesignObject* o = ed_design.objects; o; o = o->next, ++i) {
            s += std::to_string(i) + " t" + std::to_string(o->type) + " r" + std::to_string(o->rotation);
            for (const PointNode* p = o->points; p; p = p->next)
                s += " " + std::to_string(p->x) + "," + std::to_string(p->y);
            for (const TextRecord* t = o->labels; t; t = t->next)
                s += " L" + std::string(t->text ? t->text : "") + "@" + std::to_string(t->x) + "," +
                     std::to_string(t->y);
            for (const PropertyRecord* p = o->props; p; p = p->next)
                s += " P" + std::string(p->name ? p->name : "") + "=" + (p->value ? p->value : "");
            for (const PinRecord* p = o->pins; p; p = p->next)
                s += " p" + std::to_string(p->x) + "," + std::to_string(p->y) + ">" + at(p->wire) +
                     (p->names ? "/" + std::to_string(p->names->size) : "");
            if (is_wire_or_bus(o))
                s += " s" + at(o->start_obj) + "." + pin_at(o->start_obj, o->start_pin) + " e" + at(o->end_obj) + "." +
                     pin_at(o->end_obj, o->end_pin);
            s += "\n";
        }
        s += "sel";
        for (const DesignObject* o = ed_design.selection; o; o = o->sel_next) s += " " + at(o);
        for (const UndoEntry* step : {undo_current_step(), undo_previous_step()}) {
            s += "\nstep";
            for (const UndoEntry* e = step; e; e = e->next) {
                const bool object = e->kind <= UNDO_CHANGED || e->kind >= UNDO_DEACTIVATED ||
                                    (e->kind >= UNDO_START_CONNECTED && e->kind <= UNDO_END_DISCONNECTED);
                s += " " + std::to_string(e->kind) + ":" + (object ? at(e->object) : "t") + ":" + at(e->extra) + ":" +
                     pin_at(e->extra, e->pin) + ":" + std::to_string(e->selected);
            }
        }
        s += "\nmodified " + std::to_string(ed_design.modified) + "\n";
        full += s;
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
        char digest[32];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
        std::string line = std::string("state ") + digest + "\nout " + out + "\n";
        out.clear();
        return line;
    }
};

}  // namespace

TEST_F(MoveNets, MovesRotationsAndUndoReconnectAsRecorded) {
    ed_vars.ercms = VAR_NO;  // width mismatches warned of
    std::string all = record();
    // Areas of the lattice and shifts that bring free ends onto the unmoved part.
    const struct {
        const char* select;
        const char* command;
    } steps[] = {
        {"-48 -16 200 160", ":point 0 0;:point 16 0;:move"},    {"-48 -16 200 160", ":point 0 0;:point 32 16;:move"},
        {"100 -16 330 320", ":point 0 0;:point -16 -16;:move"}, {"-48 60 600 170", ":point 0 0;:point 0 48;:move"},
        {"-48 -16 260 330", ":point 0 0;:point 48 8;:move"},    {"180 100 420 250", ":rotate"},
        {"-48 -16 600 330", ":point 0 0;:point 64 0;:move"},    {"120 40 330 200", ":point 0 0;:point 8 -24;:move"},
        {"250 -16 600 330", ":point 0 0;:point -64 -48;:move"},
    };
    for (const auto& step : steps) {
        run(":unselect");
        int x1, y1, x2, y2;
        ASSERT_EQ(std::sscanf(step.select, "%d %d %d %d", &x1, &y1, &x2, &y2), 4);
        run(":point " + std::to_string(x1) + " " + std::to_string(y1) + ";:point " + std::to_string(x2) + " " +
            std::to_string(y2) + ";:areaselect");
        all += "== " + std::string(step.select) + " " + step.command + "\n" + record();
        run(step.command);
        all += "-- done\n" + record();
        run(":undo");
        all += "-- undone\n" + record();
        run(":undo");
        all += "-- redone\n" + record();
    }
    // ERC stops: the same moves with mismatched widths made fatal.
    ed_vars.ercms = VAR_YES;
    run(":unselect;:point -48 -16;:point 600 330;:areaselect;:point 0 0;:point 16 16;:move");
    all += "== erc\n" + record();
    run(":undo");
    all += "-- undone\n" + record();

    const std::string golden = data() + "/movenets.golden";
    if (brvtest::MatchesGolden(all, golden)) return;
    const std::string want = slurp(golden);
    ASSERT_FALSE(want.empty()) << golden;
    std::ofstream(fs::temp_directory_path() / "movenets.full", std::ios::binary) << full;
    // Line by line, so that a difference names its place.
    std::istringstream a(all), b(want);
    std::string la, lb;
    int line = 0;
    while (true) {
        const bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
        ++line;
        if (!ga && !gb) break;
        ASSERT_EQ(la, lb) << "line " << line;
    }
}
