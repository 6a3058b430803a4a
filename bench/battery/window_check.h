// bench panel ... check: the panel row, each module the window names
// checked as bench check checks it (side by side, each in a worker of its
// own), then the window's rows; said by the runner as bench check's are.
#pragma once

#include "bench/battery/window.h"

// The exit status: 0 ready, 1 not, 2 when the panel.cfg cannot be used.
int check_window(WindowSubject& window);

// The window's calls that did not return, carried in the notes from one
// worker to the next (for check, draw and view alike): those of the
// workers before, and with `hung_here` the one the worker just before hung
// in (its place, what it was trying) joins them. False when that one hung
// at no place of the window's, or at one already left out.
bool carry_hangs(CheckNotes& notes, bool hung_here, std::vector<panel::Hang>& hangs);
// The list as it stands now (a module built again, or a window opened
// afresh, tries its calls again).
void keep_hangs(CheckNotes& notes, const std::vector<panel::Hang>& hangs);
