#pragma once
// The project manager's DDE link ("Brevinor.Project.40" on the topic "GRAVLIN_LINK"): its
// server, the pokes and executes it sends, and the poke items it answers.
#include <optional>
#include <string>

namespace prj {

constexpr const char* kProjectService = "Brevinor.Project.40";
constexpr const char* kLayoutService = "Brevinor.Layout.20";
constexpr const char* kAutoCadService = "AutoCAD.r13.DDE";

// 0 when the server runs, 1 when DDE could not be started.
int ProjectDdeInit(const char* serviceName);
void ProjectDdeEnd();
// One LinkMessage to a service on the common topic: 0 when it was acknowledged, else 1.
int ProjectDdePoke(const std::string& service, const std::string& item, const std::string& argument);
// A command text to a service on the topic "system": 0 when it was acknowledged, else 1.
int ProjectDdeExecute(const std::string& service, const std::string& text);
// The mark every call of the server's callback sets; a poke of ours clears it.
bool ProjectDdeActivity();
void ClearProjectDdeActivity();

// The poke items (each a partner's text): a property update for the schematic editor, the
// import of a filter schematic, a transmission line read into the open schematic.
int OnPropertyUpdatePoke(const std::string& argument);
std::optional<std::string> OnImportFilterSchPoke(const std::string& argument);
void OpenImportedProject(const std::string& projectFile);
int OnTrlExportImportPoke(const std::string& argument);

}  // namespace prj
