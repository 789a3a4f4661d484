// No exception leaves the library: an export in which one is thrown (here by the host's own
// status routine) answers its failure result, and the graph goes on working.
#include <stdexcept>

#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

int Throwing(const char*, ...) { throw std::runtime_error("the host failed"); }

class Guarded : public GraphHost {};

TEST_F(Guarded, AnExceptionInsideAnExportIsItsFailure) {
    GraphReport* r = NewReport();
    AddTrace(r, {{0, 1, 2}, {1, 3, 2}, 1, "t"});
    HWND frame = Open(r);
    ASSERT_NE(frame, nullptr);
    GraphCallbacks cb = Lib().callbacks;
    const GraphCallbacks kept = cb;
    cb.statusPrintf = Throwing;
    InitializeGraphicCallBacks(&cb);
    EXPECT_EQ(GraphicsClipboardSettings(nullptr), 0);
    EXPECT_EQ(UpdateGraphicsMDIWindow(r, 0), 0);
    EXPECT_NO_THROW(RefreshAllGraphs());
    EXPECT_NO_THROW(SetGridLabelVisibility(1));
    InitializeGraphicCallBacks(&kept);
    EXPECT_EQ(UpdateGraphicsMDIWindow(r, 0), 1);
    EXPECT_TRUE(IsWindow(frame));
}

}  // namespace
