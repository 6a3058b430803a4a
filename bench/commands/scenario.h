// Scenarios: a gauge driven over time from a small text file, one step a
// line, drawn frame by frame.
//
//   # a comment; blank lines are skipped
//   set VARIABLE VALUE              the host variable (name or token) takes VALUE
//   click X Y                       a click at gauge pixel (X, Y)
//   advance STEPS VARIABLE=VALUE... the variables move in STEPS equal steps
//                                   to the values, one frame drawn per step
//   draw [LABEL]                    one frame; LABEL names it (default: the
//                                   values of the variables set so far)
//   fps N                           frames a second for an animation (default 4)
//
// The whole file is checked before the first frame; it may draw at most
// 10,000 frames. Each frame is one update of the gauge followed by
// composing the picture. Frames are written as they are drawn, as
// OUT_DIR/frame_NNN.png, each listed with its label on standard output (as many digits as the last frame's number needs,
// three at least), and all of them, labelled and at most 256 pixels a side,
// as OUT_DIR/sheet.png; the frame rate goes into OUT_DIR/fps.txt. OUT_DIR
// is made if it is not there.
#pragma once

#include <string>

#include "bench/core/gauge.h"

// False when a line is wrong, with `error` saying "FILE:LINE: problem", or
// a file cannot be written; with `error` empty, stopped at a fault of the
// module that the host holds.
bool run_scenario(Gauge& gauge, const std::string& file, const std::string& out_dir, int scale,
                  std::string& error);
