// bench panel ... check: the panel row, each module the window names
// checked as bench check checks it (side by side, each in a worker of its
// own), then the window's rows; said by the runner as bench check's are.
#pragma once

#include "bench/battery/window.h"

// The exit status: 0 ready, 1 not, 2 when the panel.cfg cannot be used.
int check_window(WindowSubject& window);
