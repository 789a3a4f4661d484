// Tool logs as the Error Log reads them into its view: the input is the log file, read whole and
// appended as a block, each line then asked for as a double click would.
#include "errlog.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shell::CErrorLogView view;
    view.ReadLogFile(fuzz::WriteFile("tool.log", data, size).c_str());
    view.AppendText(fuzz::Text(data, size).c_str());
    for (int i = 0; i < int(view.Lines().size()) && i < 64; ++i) (void)view.LineAt(i * 14);
    return 0;
}
