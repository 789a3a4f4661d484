#pragma once
// The project's partners on the link: a program on the in-process DDE bus beside the project
// (its own instance, with a service of its name when it registers one, poking the project's
// link topic; what the project pokes and sends it is kept), and the editor's filter tool.
#include <string>
#include <vector>

#include "linkmsg.h"
#include "plat/dde.h"
#include "plat/window.h"

namespace prjtest {

inline std::vector<prj::LinkMessage> g_poked;
inline std::vector<std::string> g_executed;

inline plat::HDDEDATA PartnerCallback(plat::UINT type, plat::UINT, plat::HCONV, plat::HSZ, plat::HSZ,
                                      plat::HDDEDATA data, plat::ULONG_PTR, plat::ULONG_PTR) {
    using namespace plat;
    if (type == XTYP_CONNECT) return DDE_FACK;
    if (type != XTYP_POKE && type != XTYP_EXECUTE) return nullptr;
    std::string bytes(DdeGetData(data, nullptr, 0, 0), '\0');
    DdeGetData(data, bytes.data(), DWORD(bytes.size()), 0);
    if (type == XTYP_POKE)
        g_poked.push_back(prj::ReadLinkMessage(bytes.data(), bytes.size()));
    else
        g_executed.emplace_back(bytes.c_str());
    return DDE_FACK;
}

class Partner {
public:
    explicit Partner(const std::string& name, bool registers = true) {
        using namespace plat;
        if (DdeInitialize(&m_inst, PartnerCallback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return;
        m_service = DdeCreateStringHandle(m_inst, name.c_str(), CP_WINANSI);
        if (registers) DdeNameService(m_inst, m_service, nullptr, DNS_REGISTER);
    }
    ~Partner() { plat::DdeUninitialize(m_inst); }
    Partner(const Partner&) = delete;
    Partner& operator=(const Partner&) = delete;
    // A poke of the project with this record; the answer's flags.
    plat::DWORD Poke(const prj::LinkMessage& m) {
        using namespace plat;
        HSZ project = DdeCreateStringHandle(m_inst, "Brevinor.Project.40", CP_WINANSI);
        HSZ topic = DdeCreateStringHandle(m_inst, "GRAVLIN_LINK", CP_WINANSI);
        HCONV conv = DdeConnect(m_inst, project, topic, nullptr);
        DWORD result = 0;
        if (conv) {
            const std::vector<unsigned char> bytes = prj::WriteLinkMessage(m);
            (void)DdeClientTransaction(bytes.data(), DWORD(bytes.size()), conv, topic, prj::kLinkFormat, XTYP_POKE,
                                       60000, &result);
            DdeDisconnect(conv);
        }
        DdeFreeStringHandle(m_inst, project);
        DdeFreeStringHandle(m_inst, topic);
        return result;
    }

private:
    plat::DWORD m_inst = 0;
    plat::HSZ m_service = nullptr;
};

// The editor's filter tool, played for the schematic views made from now on: it places one
// part, as the tool would draw a filter.
inline plat::WNDPROC g_viewClassProc = nullptr;
inline plat::LRESULT FilterToolView(plat::HWND w, plat::UINT msg, plat::WPARAM wp, plat::LPARAM lp) {
    if (msg == 26736 && lp && std::string(reinterpret_cast<const char*>(lp)).rfind(":filtertool ", 0) == 0)
        return plat::CallWindowProc(g_viewClassProc, w, msg, wp, plat::LPARAM(":point 100 100;:get two"));
    return plat::CallWindowProc(g_viewClassProc, w, msg, wp, lp);
}

}  // namespace prjtest
