#pragma once
// A run with nobody at the screen (a command script run in a batch): a box that no hook answers
// is not shown; its text and the answer taken, its default button, go to the standard error
// stream and to the run's log, and a dialog is cancelled the same way, so the run goes on. A box
// that tells of a failure (one button and no information icon) and every dialog left unanswered
// are counted, so that the run can end with a status that says so.
#include <functional>
#include <string>

#include "plat/msgbox.h"

namespace plat {

PLAT_API void SetUnattended(bool on);
PLAT_API bool Unattended();

// Where the run keeps its log; each box or dialog gets one text there as on standard error.
using UnattendedLog = std::function<void(const std::string&)>;
PLAT_API void SetUnattendedLog(UnattendedLog log);

// How many failures the run has told of; ResetUnattendedFailures starts again at 0.
PLAT_API int UnattendedFailures();
PLAT_API void ResetUnattendedFailures();

// Where no display can be reached, the GUI starts on the offscreen platform instead of not at
// all, and the run is unattended (for a run that needs nobody: a command script).
PLAT_API void SetOffscreenFallback(bool on);

// True when the GUI runs on a platform that shows nothing (offscreen, minimal).
PLAT_API bool ShowsNothing();

// For the layer's dialogs: whether a real box or dialog may be shown for the request (the GUI
// runs and the run is attended). When not, and the run is unattended, the request is said and
// counted with the answer given.
PLAT_API bool MayShowModal(const ModalRequest& req, int answer);

// An unattended run's request that nobody answers: said and counted (nothing when attended).
PLAT_API void ReportUnanswered(const ModalRequest& req, int answer);

// The text that goes to standard error and the log for a request and its answer.
PLAT_API std::string UnansweredText(const ModalRequest& req, int answer);

}  // namespace plat
