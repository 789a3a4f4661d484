// The in-process DDE bus: services, conversations on a topic, pokes and their answers, and
// registration notices between the instances of one process.
#include "plat/dde.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;

namespace {

// One callback call, with handles turned into text at once so that a test can look at it after the
// callback has returned. A null handle gives an empty a or b, and ClientCb leaves data empty.
struct Seen {
    UINT type;
    std::string a, b, data;
    UINT fmt;
};
// Both callbacks append here in order of arrival, so back() is the latest event. SetUp clears the
// lists before it initializes the instances, which keeps the notices from set-up itself.
std::vector<Seen> g_server, g_client;
DWORD g_serverInst = 0, g_clientInst = 0;
bool g_acceptTopic = true;
// ServerCb returns this for executes as well as pokes. A test may change it, since SetUp puts
// DDE_FACK back.
HDDEDATA g_pokeAnswer = DDE_FACK;

// The buffer starts zeroed, so a query that writes nothing gives an empty string. It holds 63
// characters and the NUL.
std::string Text(DWORD inst, HSZ h) {
    char buf[64] = {};
    DdeQueryString(inst, h, buf, sizeof buf, CP_WINANSI);
    return buf;
}

// The call is recorded before it is answered, so a connect the server refuses is in g_server too.
HDDEDATA ServerCb(UINT type, UINT fmt, HCONV, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    Seen s{type, a ? Text(g_serverInst, a) : "", b ? Text(g_serverInst, b) : "", "", fmt};
    if (data) {
        // The first DdeGetData has no buffer and gives the size, the second copies. Sizing the
        // string by that count keeps NULs inside the data, which the poke test compares.
        std::string bytes(DdeGetData(data, nullptr, 0, 0), '\0');
        DdeGetData(data, bytes.data(), DWORD(bytes.size()), 0);
        s.data = bytes;
    }
    g_server.push_back(s);
    if (type == XTYP_CONNECT) {
        // Topics are compared as handles, and that ignores case: a client asking for "the_topic"
        // is accepted. The handle made here is freed before the return, while a belongs to the
        // caller.
        HSZ mine = DdeCreateStringHandle(g_serverInst, "THE_TOPIC", CP_WINANSI);
        const bool ours = DdeCmpStringHandles(a, mine) == 0;
        DdeFreeStringHandle(g_serverInst, mine);
        return g_acceptTopic && ours ? DDE_FACK : nullptr;
    }
    if (type == XTYP_POKE || type == XTYP_EXECUTE) return g_pokeAnswer;
    return nullptr;
}

// Registration notices want no answer, so null is returned for everything. The second client
// instance of the first test shares this function, and its calls would land in the same list.
HDDEDATA ClientCb(UINT type, UINT fmt, HCONV, HSZ a, HSZ b, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    g_client.push_back(Seen{type, a ? Text(g_clientInst, a) : "", b ? Text(g_clientInst, b) : "", "", fmt});
    return nullptr;
}

class Dde : public ::testing::Test {
protected:
    void SetUp() override {
        g_server.clear();
        g_client.clear();
        g_serverInst = g_clientInst = 0;
        g_acceptTopic = true;
        g_pokeAnswer = DDE_FACK;
        // The client must be there before the server registers its service below, or it would miss
        // the XTYP_REGISTER that the first test expects as its single record.
        ASSERT_EQ(DdeInitialize(&g_clientInst, ClientCb, APPCMD_FILTERINITS, 0), UINT(DMLERR_NO_ERROR));
        ASSERT_EQ(DdeInitialize(&g_serverInst, ServerCb, APPCMD_FILTERINITS, 0), UINT(DMLERR_NO_ERROR));
        service = DdeCreateStringHandle(g_serverInst, "ServerApp", CP_WINANSI);
        ASSERT_TRUE(DdeNameService(g_serverInst, service, nullptr, DNS_REGISTER));
    }
    // The tests leave string handles, conversations and instances open, so this one call is what
    // separates a test from the next.
    void TearDown() override { ResetDdeForTests(); }
    // Gives null when no service matches or the server refuses the topic. Both names are freed
    // before the return, so the conversation has to work without the caller's handles.
    HCONV Connect(const char* svc, const char* topic) {
        HSZ s = DdeCreateStringHandle(g_clientInst, svc, CP_WINANSI);
        HSZ t = DdeCreateStringHandle(g_clientInst, topic, CP_WINANSI);
        HCONV c = DdeConnect(g_clientInst, s, t, nullptr);
        DdeFreeStringHandle(g_clientInst, s);
        DdeFreeStringHandle(g_clientInst, t);
        return c;
    }
    HSZ service = nullptr;
};

}  // namespace

TEST_F(Dde, OtherInstancesHearOfARegistrationTheRegistrantDoesNot) {
    ASSERT_EQ(g_client.size(), 1u);
    EXPECT_EQ(g_client[0].type, UINT(XTYP_REGISTER));
    EXPECT_EQ(g_client[0].a, "ServerApp");
    // The server's list is searched whole, as what matters is the absence of this one type and not
    // the number of records.
    for (const Seen& s : g_server) EXPECT_NE(s.type, UINT(XTYP_REGISTER));
    DWORD deaf = 0;
    EXPECT_EQ(DdeInitialize(&deaf, ClientCb, CBF_SKIP_REGISTRATIONS, 0), UINT(DMLERR_NO_ERROR));
    HSZ other = DdeCreateStringHandle(g_serverInst, "Other", CP_WINANSI);
    // Drops the notice from SetUp, so the count below covers the second registration alone.
    g_client.clear();
    DdeNameService(g_serverInst, other, nullptr, DNS_REGISTER);
    EXPECT_EQ(g_client.size(), 1u);  // the client, not the deaf instance (same callback)
}

TEST_F(Dde, ConnectionNeedsTheServiceInAnyCaseAndATopicTheServerTakes) {
    EXPECT_EQ(Connect("NoSuchService", "THE_TOPIC"), nullptr);
    EXPECT_EQ(DdeGetLastError(g_clientInst), UINT(DMLERR_NO_CONV_ESTABLISHED));
    // The service is found here despite its case, and it is ServerCb that turns the topic down.
    // The call above fails earlier, for want of a service.
    EXPECT_EQ(Connect("serverapp", "other_topic"), nullptr);
    HCONV c = Connect("SERVERAPP", "the_topic");
    ASSERT_NE(c, nullptr);
    ASSERT_GE(g_server.size(), 1u);
    // ServerCb has recorded the XTYP_CONNECT first; the confirmation follows once it has answered
    // DDE_FACK.
    EXPECT_EQ(g_server.back().type, UINT(XTYP_CONNECT_CONFIRM));
    EXPECT_TRUE(DdeDisconnect(c));
    EXPECT_FALSE(DdeDisconnect(c));  // a gone conversation is refused, not followed
}

TEST_F(Dde, PokesCarryACopyAndTheServersAnswer) {
    HCONV c = Connect("ServerApp", "THE_TOPIC");
    ASSERT_NE(c, nullptr);
    HSZ item = DdeCreateStringHandle(g_clientInst, "THE_TOPIC", CP_WINANSI);
    // NULs in the middle and a 'z' at the end: a copy that stopped at the first NUL would arrive
    // as "ab".
    char block[8] = {'a', 'b', 0, 'c', 0, 0, 0, 'z'};
    HDDEDATA d = DdeCreateDataHandle(g_clientInst, block, sizeof block, 0, item, 129, 0);
    block[0] = 'X';  // the handle holds its own copy
    DWORD result = 0;
    // A length of -1 says that the first argument is a data handle and not a plain buffer. The
    // server's DDE_FACK comes back as the return value, and the same answer as a bit in result.
    EXPECT_EQ(DdeClientTransaction(d, DWORD(-1), c, item, 129, XTYP_POKE, 60000, &result), DDE_FACK);
    EXPECT_EQ(result, DWORD(DDE_FACK_BIT));
    EXPECT_FALSE(DdeFreeDataHandle(d));  // the transaction took the handle
    ASSERT_FALSE(g_server.empty());
    const Seen& p = g_server.back();
    EXPECT_EQ(p.type, UINT(XTYP_POKE));
    EXPECT_EQ(p.fmt, 129u);
    EXPECT_EQ(p.b, "THE_TOPIC");
    // The length 8 is given because a string built from the bare literal would end at the first
    // NUL.
    EXPECT_EQ(p.data, std::string("ab\0c\0\0\0z", 8));

    g_pokeAnswer = DDE_FNOTPROCESSED;
    // This time a plain buffer is sent, "hi" with its NUL making 3 bytes. A server that does not
    // process the poke shows as a null return, a result of 0 and an error on the client's
    // instance.
    EXPECT_EQ(DdeClientTransaction("hi", 3, c, item, 129, XTYP_POKE, 60000, &result), nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(DdeGetLastError(g_clientInst), UINT(DMLERR_NOTPROCESSED));
}

TEST_F(Dde, AnEndedServerTakesItsServicesAndConversationsAlong) {
    HCONV c = Connect("ServerApp", "THE_TOPIC");
    ASSERT_NE(c, nullptr);
    // Forgets the registration from SetUp, so that the single record below has to come from the
    // server's end.
    g_client.clear();
    ASSERT_TRUE(DdeUninitialize(g_serverInst));
    ASSERT_EQ(g_client.size(), 1u);
    EXPECT_EQ(g_client[0].type, UINT(XTYP_UNREGISTER));
    // c still holds the old value, and the bus must notice that its conversation ended with the
    // server. The null result pointer shows that a caller may leave the status out.
    EXPECT_EQ(DdeClientTransaction("x", 2, c, nullptr, 129, XTYP_POKE, 1000, nullptr), nullptr);
    EXPECT_EQ(Connect("ServerApp", "THE_TOPIC"), nullptr);
}

TEST_F(Dde, ExecutesCarryTheirTextAndTheServerKnowsWhoAsks) {
    HCONV c = Connect("ServerApp", "THE_TOPIC");
    ASSERT_NE(c, nullptr);
    DWORD result = 0;
    // Four characters and the NUL make 5 bytes. An execute has no item, so that handle is null,
    // and the server finds the topic in a, whereas the poke test reads its item from b.
    EXPECT_EQ(DdeClientTransaction("(go)", 5, c, nullptr, 1, XTYP_EXECUTE, 60000, &result), DDE_FACK);
    EXPECT_EQ(result, DWORD(DDE_FACK_BIT));
    ASSERT_FALSE(g_server.empty());
    EXPECT_EQ(g_server.back().type, UINT(XTYP_EXECUTE));
    EXPECT_EQ(g_server.back().a, "THE_TOPIC");
    EXPECT_EQ(g_server.back().data, std::string("(go)", 5));
    // The client named no service yet: it is nobody the server could trust a name from.
    EXPECT_FALSE(DdeClientRegistered(c, "ClientApp"));
    HSZ mine = DdeCreateStringHandle(g_clientInst, "ClientApp", CP_WINANSI);
    ASSERT_TRUE(DdeNameService(g_clientInst, mine, nullptr, DNS_REGISTER));
    // The registered name counts for the conversation that was already open, and case does not
    // matter.
    EXPECT_TRUE(DdeClientRegistered(c, "clientapp"));
    EXPECT_FALSE(DdeClientRegistered(c, "ServerApp"));  // the server's name, not the client's
    DdeDisconnect(c);
    // The client's service is still registered, but a closed conversation no longer vouches for
    // anyone.
    EXPECT_FALSE(DdeClientRegistered(c, "ClientApp"));
}
