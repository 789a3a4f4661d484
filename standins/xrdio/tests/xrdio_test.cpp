// Report files: what is written comes back field for field; a damaged tail keeps the reports
// before it; a writer killed half way leaves the earlier file whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ktitools.h"
#include "plat/savefile.h"
#include "xrdio.h"

namespace {

std::string Temp(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("xrdio_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

GraphReport* Report(const char* title, int traces) {
    auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
    InitializeGraphicsStructure(r, 1);
    r->plotKind = kPlotRect;
    r->reportKind = 50;
    std::snprintf(r->title, sizeof r->title, "%s", title);
    r->responseCount = 1;
    std::snprintf(r->responses[0].expression, sizeof r->responses[0].expression, "%s", "S21 dB;");
    std::snprintf(r->responses[0].source, sizeof r->responses[0].source, "%s", "SRC");
    r->responses[0].words[1] = 2;
    std::snprintf(r->axes[2]->title, sizeof r->axes[2]->title, "%s", "Gain");
    r->axes[2]->axisNumber = 2;
    r->axes[2]->maximum = 12.5;
    auto* l = static_cast<LabelRecord*>(GetMem(sizeof(LabelRecord)));
    l->text = static_cast<char*>(GetMem(8));
    std::strcpy(l->text, "peak");
    l->x = 7;
    l->y = 9;
    r->labels[0] = l;
    r->labelCount = 1;
    for (int i = 0; i < traces; ++i) {
        auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        t->style.colour = plat::COLORREF(0x102030 + i);
        t->style.width = 3;
        t->drawKind = i == 0 ? 999 : 2;
        r->traces[i] = t;
    }
    r->traceCount = traces;
    return r;
}

void Free(GraphReport* r) {
    for (int i = 0; i < r->traceCount; ++i) FreeMem(r->traces[i]);
    for (int i = 0; i < r->labelCount; ++i) FreeMem(r->labels[i]->text), FreeMem(r->labels[i]);
    for (AxisRecord* a : r->axes)
        if (a) FreeMem(a->minHolder), FreeMem(a->maxHolder), FreeMem(a);
    for (TagNode* n = r->tagHead; n;) {
        TagNode* next = n->next;
        for (char* t : {n->tag->text1, n->tag->text2, n->tag->text3}) FreeMem(t);
        FreeMem(n->tag), FreeMem(n);
        n = next;
    }
    FreeMem(r->tagSlots);
    FreeMem(r);
}

char* Text(const char* t) {
    auto* c = static_cast<char*>(GetMem(unsigned(std::strlen(t) + 1)));
    std::strcpy(c, t);
    return c;
}

TEST(Xrdio, ReportsComeBackWithTheirPlacementsInOrder) {
    const std::string file = Temp("round.xrdio");
    GraphReport* a = Report("First", 2);
    GraphReport* b = Report("Second", 0);
    const plat::RECT pa{10, 20, 310, 220}, pb{-1, 0, -1, 0};
    ASSERT_TRUE(XRDIOWrite(file.c_str(), a, &pa, 0));
    ASSERT_TRUE(XRDIOWrite(file.c_str(), b, &pb, 1));
    ASSERT_TRUE(XRDIOWrite(file.c_str(), b, &pb, 1));
    // Written anew, the file holds only the last two.
    ASSERT_TRUE(XRDIOWrite(file.c_str(), a, &pa, 0));
    ASSERT_TRUE(XRDIOWrite(file.c_str(), b, &pb, 1));
    GraphReport* reports[50] = {};
    plat::RECT* placements[50] = {};
    ASSERT_EQ(XRDIORead(file.c_str(), 50, reports, placements), 2);
    GraphReport* r = reports[0];
    EXPECT_STREQ(r->title, "First");
    EXPECT_EQ(r->plotKind, kPlotRect);
    EXPECT_EQ(r->reportKind, 50);
    ASSERT_EQ(r->responseCount, 1);
    EXPECT_STREQ(r->responses[0].expression, "S21 dB;");
    EXPECT_STREQ(r->responses[0].source, "SRC");
    EXPECT_EQ(r->responses[0].words[1], 2);
    EXPECT_STREQ(r->axes[2]->title, "Gain");
    EXPECT_EQ(r->axes[2]->maximum, 12.5);
    ASSERT_EQ(r->labelCount, 1);
    EXPECT_STREQ(r->labels[0]->text, "peak");
    EXPECT_EQ(r->labels[0]->x, 7);
    ASSERT_EQ(r->traceCount, 2);
    EXPECT_EQ(r->traces[1]->style.colour, plat::COLORREF(0x102031));
    EXPECT_EQ(r->traces[0]->drawKind, 999);
    EXPECT_EQ(r->traces[1]->drawKind, 2);
    EXPECT_EQ(r->traces[1]->xValues, nullptr) << "styles only, no data";
    EXPECT_EQ(placements[0]->left, 10);
    EXPECT_EQ(placements[0]->bottom, 220);
    EXPECT_STREQ(reports[1]->title, "Second");
    EXPECT_EQ(placements[1]->left, -1);
    EXPECT_EQ(placements[1]->right, -1);
    for (int i = 0; i < 2; ++i) Free(reports[i]), FreeMem(placements[i]);
    // At most as many as asked for.
    EXPECT_EQ(XRDIORead(file.c_str(), 1, reports, placements), 1);
    Free(reports[0]);
    FreeMem(placements[0]);
    Free(a);
    Free(b);
}

// A table's layout travels with its record and comes back as a block of its own; a graph
// record carries none.
TEST(Xrdio, ATableComesBackWithItsLayout) {
    const std::string file = Temp("table.xrdio");
    GraphReport* t = Report("Table", 1);
    t->plotKind = kPlotTable;
    t->tableData = GetMem(XRDIO_TABLE_DATA_SIZE);
    auto* words = static_cast<std::int32_t*>(t->tableData);
    for (int i = 0; i < XRDIO_TABLE_DATA_SIZE / 4; ++i) words[i] = i * 7;
    GraphReport* g = Report("Graph", 1);
    const plat::RECT p{5, 6, 7, 8};
    ASSERT_TRUE(XRDIOWrite(file.c_str(), t, &p, 0));
    ASSERT_TRUE(XRDIOWrite(file.c_str(), g, &p, 1));
    GraphReport* reports[50] = {};
    plat::RECT* placements[50] = {};
    ASSERT_EQ(XRDIORead(file.c_str(), 50, reports, placements), 2);
    ASSERT_NE(reports[0]->tableData, nullptr);
    EXPECT_NE(reports[0]->tableData, t->tableData);
    EXPECT_EQ(std::memcmp(reports[0]->tableData, t->tableData, XRDIO_TABLE_DATA_SIZE), 0);
    EXPECT_EQ(placements[0]->bottom, 8) << "the placement still before the layout";
    EXPECT_EQ(reports[1]->tableData, nullptr);
    for (int i = 0; i < 2; ++i) FreeMem(reports[i]->tableData), Free(reports[i]), FreeMem(placements[i]);
    FreeMem(t->tableData);
    Free(t);
    Free(g);
}

// Report files saved before keep their bytes: each record read and written again is the same.
TEST(Xrdio, SavedFilesReadAndWriteBackByteForByte) {
    for (const char* seed : {"seed-graph", "seed-three"}) {
        const std::string file = std::string(BRV_SOURCE_DIR) + "/fuzz/corpus/report_file/" + seed;
        const std::string before = ReadAll(file);
        ASSERT_FALSE(before.empty()) << file;
        GraphReport* reports[50] = {};
        plat::RECT* placements[50] = {};
        const int n = XRDIORead(file.c_str(), 50, reports, placements);
        ASSERT_GT(n, 0) << seed;
        std::string after = XRDIOHeader();
        for (int i = 0; i < n; ++i) {
            XRDIOEncode(reports[i], placements[i], &after);
            FreeMem(reports[i]->tableData), Free(reports[i]), FreeMem(placements[i]);
        }
        EXPECT_TRUE(after == before) << seed << ": " << after.size() << " bytes for " << before.size();
    }
}

TEST(Xrdio, ADamagedOrForeignFileGivesWhatCanBeRead) {
    const std::string file = Temp("damaged.xrdio");
    GraphReport* a = Report("Whole", 1);
    const plat::RECT p{1, 2, 3, 4};
    ASSERT_TRUE(XRDIOWrite(file.c_str(), a, &p, 0));
    ASSERT_TRUE(XRDIOWrite(file.c_str(), a, &p, 1));
    const std::string whole = ReadAll(file);
    GraphReport* reports[50] = {};
    plat::RECT* placements[50] = {};
    const struct {
        std::string text;
        int count;
    } cases[] = {
        {whole.substr(0, whole.size() - 5), 1},                           // the second record cut short
        {whole.substr(0, XRDIOHeader().size() + 2), 0},                   // a length cut short
        {"not a report file\n", 0},                                       // another file
        {whole.substr(0, XRDIOHeader().size()) + "\xff\xff\xff\x7f", 0},  // a length past the end
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(plat::SaveFileContents(file, c.text));
        const int n = XRDIORead(file.c_str(), 50, reports, placements);
        EXPECT_EQ(n, c.count) << c.text.size();
        for (int i = 0; i < n; ++i) Free(reports[i]), FreeMem(placements[i]);
    }
    EXPECT_EQ(XRDIORead(Temp("missing.xrdio").c_str(), 50, reports, placements), 0);
    Free(a);
}

TEST(Xrdio, AWriterKilledHalfWayLeavesTheEarlierFileWhole) {
    const std::string file = Temp("killed.xrdio");
    GraphReport* a = Report("Earlier", 3);
    const plat::RECT p{5, 6, 7, 8};
    ASSERT_TRUE(XRDIOWrite(file.c_str(), a, &p, 0));
    const std::string before = ReadAll(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::testing::SetSaveWriteHook([](long long written, size_t) {
            if (written >= 0) raise(SIGKILL);  // the temporary made, the file not yet replaced
            return 0;
        });
        _exit(XRDIOWrite(file.c_str(), a, &p, 1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(file), before);
    GraphReport* reports[50] = {};
    plat::RECT* placements[50] = {};
    ASSERT_EQ(XRDIORead(file.c_str(), 50, reports, placements), 1);
    Free(reports[0]);
    FreeMem(placements[0]);
    Free(a);
}

// The data of a report file's reports: the results store beside it, once it is kept; nothing for
// a file without reports.
TEST(Xrdio, TheDataFilesOfAReportFileAreItsResultsStore) {
    const std::string file = Temp("amp.xrdio"), store = Temp("amp.sig"), empty = Temp("none.xrdio");
    std::filesystem::remove(store);
    GraphReport* r = Report("gain", 1);
    const plat::RECT at{1, 2, 3, 4};
    ASSERT_NE(XRDIOWrite(file.c_str(), r, &at, 0), 0);
    Free(r);
    ASSERT_TRUE(plat::SaveFileContents(empty, XRDIOHeader()));
    ASSERT_TRUE(plat::SaveFileContents(Temp("none.sig"), "results"));
    std::vector<std::string> files;
    EXPECT_EQ(XRDIOGetDataFileList(file.c_str(), 50, &files), 0) << "no results kept";
    ASSERT_TRUE(plat::SaveFileContents(store, "results"));
    EXPECT_EQ(XRDIOGetDataFileList(file.c_str(), 50, &files), 1);
    EXPECT_EQ(files, std::vector<std::string>{store});
    files.clear();
    for (const std::string& f : {empty, Temp("missing.xrdio")})
        EXPECT_EQ(XRDIOGetDataFileList(f.c_str(), 50, &files), 0) << f;
    EXPECT_EQ(XRDIOGetDataFileList(file.c_str(), 0, &files), 0) << "no room";
    EXPECT_TRUE(files.empty());
}

// A graph's data marker, its tag slots and its tags (with their texts, an absent one absent) come
// back as they were saved; a record cut inside its tags is damaged.
TEST(Xrdio, AGraphsMarkerAndTagsComeBack) {
    const std::string file = Temp("marks.xrdio");
    GraphReport* g = Report("Marked", 2);
    g->markerMode = 1;
    g->selectedTrace = 1;
    g->selectedPoint = 6;
    g->tagSlots = static_cast<TagSlot*>(GetMem(sizeof(TagSlot) * GRAPH_TAG_SLOTS));
    g->tagSlots[0] = {41, 0, 1};
    g->tagSlots[1] = {42, 1, 2};
    for (int k = 0; k < 2; ++k) {
        auto* t = static_cast<TagRecord*>(GetMem(sizeof(TagRecord)));
        *t = TagRecord{41 + k, 0, 1, k, 1 + k, 3, 5 + k, 10, 20, 30, 40, nullptr, nullptr, nullptr, k, 7, nullptr};
        t->text1 = Text(k ? "X1= 2GHz" : "X1= 1GHz");
        if (k) t->text2 = Text("Y1= -3dB");
        auto* n = static_cast<TagNode*>(GetMem(sizeof(TagNode)));
        *n = TagNode{t, g->tagTail, nullptr};
        (g->tagTail ? g->tagTail->next : g->tagHead) = n;
        g->tagTail = n;
    }
    const plat::RECT p{1, 2, 3, 4};
    ASSERT_TRUE(XRDIOWrite(file.c_str(), g, &p, 0));
    GraphReport* reports[50] = {};
    plat::RECT* placements[50] = {};
    ASSERT_EQ(XRDIORead(file.c_str(), 50, reports, placements), 1);
    const GraphReport* r = reports[0];
    EXPECT_EQ(r->markerMode, 1);
    EXPECT_EQ(r->selectedTrace, 1);
    EXPECT_EQ(r->selectedPoint, 6);
    ASSERT_NE(r->tagSlots, nullptr);
    EXPECT_EQ(std::memcmp(r->tagSlots, g->tagSlots, sizeof(TagSlot) * GRAPH_TAG_SLOTS), 0);
    const TagNode* a = r->tagHead;
    for (const TagNode* n = g->tagHead; n; n = n->next, a = a->next) {
        ASSERT_NE(a, nullptr);
        for (auto f : {&TagRecord::id, &TagRecord::trace2, &TagRecord::slot, &TagRecord::number, &TagRecord::point2,
                       &TagRecord::y2, &TagRecord::kind})
            EXPECT_EQ(a->tag->*f, n->tag->*f);
        EXPECT_STREQ(a->tag->text1, n->tag->text1);
        EXPECT_STREQ(a->tag->text2 ? a->tag->text2 : "(none)", n->tag->text2 ? n->tag->text2 : "(none)");
        EXPECT_EQ(a->tag->text3, nullptr);
        EXPECT_EQ(a->tag->segment, GRAPH_NO_SEGMENT) << "drawn again when the graph is built";
        EXPECT_EQ(a->tag->window, nullptr);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(r->tagTail->tag->id, 42);
    Free(reports[0]);
    FreeMem(placements[0]);

    // Cut within the last tag's text: the record is damaged and none is read.
    std::string text = ReadAll(file);
    const std::string cut = text.substr(0, text.size() - 3);
    std::uint32_t len = 0;
    std::memcpy(&len, cut.data() + XRDIOHeader().size(), sizeof len);
    len -= 3;
    std::string damaged = cut;
    std::memcpy(damaged.data() + XRDIOHeader().size(), &len, sizeof len);
    std::ofstream(file, std::ios::binary) << damaged;
    EXPECT_EQ(XRDIORead(file.c_str(), 50, reports, placements), 0);
    Free(g);
}

}  // namespace
