#pragma once
// Where the shell's status texts go: the main frame once it exists (set by the application).
#include <functional>
#include <string>

namespace shell {
void SetStatusSink(std::function<void(const std::string&)> sink);
}  // namespace shell
