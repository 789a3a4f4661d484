#pragma once
// A second start finds the first through a per-user socket in the configuration folder,
// in place of looking for the main window's class across processes.
#include <functional>
#include <string>

namespace shell {

std::string InstanceSocketPath();
// True when a running instance answered; it is asked to come forward.
bool SignalRunningInstance();
// Listens for later starts; `raise` runs in the user-interface thread for each request.
[[nodiscard]] bool StartInstanceServer(std::function<void()> raise);
void StopInstanceServer();

}  // namespace shell
