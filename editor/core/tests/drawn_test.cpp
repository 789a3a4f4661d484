// A design drawn with the part buttons, wired pin to pin and written, netlists with the system
// netlister into a netlist that the engine reads without a message.
#include "netlisting.h"
#include "tooltab.h"

namespace {

class Drawn : public Netlisting {
protected:
    // A part from its button, at a point; its pins by name.
    DesignObject* part(int button, int x, int y) {
        run(":point " + std::to_string(x) + " " + std::to_string(y) + ";" + tool_command(button));
        return ed_design.objects;
    }
    static const PinRecord* pin(const DesignObject* o, const char* name) {
        for (const PinRecord* p = o->pins; p; p = p->next)
            if (std::string(p->names->text) == name) return p;
        ADD_FAILURE() << "no pin " << name;
        return o->pins;
    }
    void connect(const PinRecord* a, const PinRecord* b) {
        run(":unselect;:point " + std::to_string(a->x) + " " + std::to_string(a->y) + ";:point " +
            std::to_string(b->x) + " " + std::to_string(b->y) + ";:wire");
    }
};

}  // namespace

TEST_F(Drawn, ABitSourceThroughAModemAndANoisyChannelIntoABerProbe) {
    DesignObject* src = part(14172, 0, 320);    // bit source
    DesignObject* mod = part(14144, 160, 320);  // PSK modulator
    DesignObject* flt = part(14124, 320, 320);  // Gaussian low-pass filter on I
    DesignObject* ni = part(14110, 480, 320);   // noise on I
    DesignObject* nq = part(14110, 480, 160);   // noise on Q
    DesignObject* dem = part(14142, 640, 320);  // PSK demodulator
    DesignObject* ber = part(14170, 800, 320);  // BER probe
    ASSERT_EQ(objects(), 7);
    connect(pin(src, "out"), pin(mod, "in"));
    connect(pin(mod, "out1"), pin(flt, "in"));
    connect(pin(flt, "out"), pin(ni, "in"));
    connect(pin(mod, "out2"), pin(nq, "in"));
    connect(pin(ni, "out"), pin(dem, "in1"));
    connect(pin(nq, "out"), pin(dem, "in2"));
    connect(pin(dem, "out"), pin(ber, "in1"));
    connect(pin(src, "out"), pin(ber, "in2"));
    for (DesignObject* o : {src, mod, flt, ni, nq, dem, ber})
        for (const PinRecord* p = o->pins; p; p = p->next)
            EXPECT_TRUE(p->wire) << o->cell->name << " " << p->names->text;
    // The probe's name and a signal-to-noise ratio, as the property commands set them.
    select_clear();
    select_add(ber, &ed_design.selection);
    run(":property TNAME:BER");
    const std::string file = (root / "work" / "modem.sch").string();
    run(":write " + file);
    ASSERT_TRUE(fs::exists(file)) << out;
    ASSERT_EQ(netlist(file), 0) << slurp(root / "work" / "modem.log");
    const std::string sph = slurp(root / "work" / "modem.sph");
    for (const char* element : {"bsrc", "pskmod", "glpf", "awgn", "pskdem", "berp"})
        EXPECT_NE(sph.find(std::string(" ") + element + " "), std::string::npos) << element << "\n" << sph;
    // The engine reads it without a message.
    const std::string path = (root / "work" / "modem.sph").string();
    ASSERT_EQ(SysInitializeEngine((root / "work").c_str(), collect), 1);
    ASSERT_EQ(fm_open(path.c_str()), 0);
    said().clear();
    EXPECT_EQ(SysParsing(sph.c_str(), path.c_str(), collect), 0) << sph;
    for (const std::string& m : said()) ADD_FAILURE() << m << "\n" << sph;
    EXPECT_EQ(fm_close(), 0);
    SysCloseEngine();
}
