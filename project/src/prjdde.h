#pragma once
// The project manager's DDE server ("Brevinor.Project.40" on the topic "GRAVLIN_LINK").

namespace prj {

constexpr const char* kProjectService = "Brevinor.Project.40";

// 0 when the server runs, 1 when DDE could not be started.
int ProjectDdeInit(const char* serviceName);
void ProjectDdeEnd();

}  // namespace prj
