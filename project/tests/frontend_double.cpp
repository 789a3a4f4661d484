// A stand-in of a simulator's front end for the project manager's tests: it serves netlist
// documents (".sph", or ".ckt" when built for the circuit simulator) that hold their file's
// text, reloads it on the front end's reload command (25621) and tells the test what it holds
// through two exports.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "plat/app.h"
#include "plat/plat.h"

using namespace plat;

namespace {

std::string g_text;  // what the open netlist document holds
int g_reloads = 0;

std::string Slurp(const std::string& path) {
    std::ifstream in(ResolvePath(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class NetlistDoc : public Document {
public:
    BOOL OnOpenDocument(const char* path) override {
        if (!FileExists(path)) return FALSE;
        g_text = Slurp(path);
        return TRUE;
    }
    void OnCloseDocument() override {
        g_text.clear();
        Document::OnCloseDocument();
    }
    void Reload() {
        ++g_reloads;
        g_text = Slurp(GetPathName());
    }
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{Document::GetMessageMap(), {MapCommand(25621, &NetlistDoc::Reload)}};
        return &map;
    }
};

class NetlistView : public View {};

class NetlistTemplate : public MultiDocTemplate {
public:
    NetlistTemplate()
        : MultiDocTemplate(30100, DocumentOf<NetlistDoc>(), FrameOf<MDIChildWnd>(), ViewOf<NetlistView>()) {
#ifdef CIRCUIT_NETLISTS
        m_strDocStrings = "Pellucane\nCircuit\nCircuit\nCircuit (*.ckt)\n.ckt\nCircuit\nCircuit\n";
#else
        m_strDocStrings = "Marrowel\nSystemNetlist\nSystem Netlist\nSystem Netlist (*.sph)\n.sph\nNetlist\nNetlist\n";
#endif
    }
};

NetlistTemplate* g_template = nullptr;

struct AtUnload {
    ~AtUnload() {
        delete g_template;
        g_template = nullptr;
    }
} g_atUnload;

}  // namespace

BRV_C_API DocTemplate* AttachDll() {
    if (!g_template) g_template = new NetlistTemplate;
    return g_template;
}

// The text of the open netlist document ("" without one) and how often it was reloaded.
BRV_C_API int TestNetlistText(char* buffer, int size) {
    if (buffer && size > 0) {
        std::strncpy(buffer, g_text.c_str(), size_t(size - 1));
        buffer[size - 1] = 0;
    }
    return int(g_text.size());
}

BRV_C_API int TestNetlistReloads() { return g_reloads; }
