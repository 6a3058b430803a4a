/*
 * Runs the live windows' shared machinery: WatchedFile polls a file's write time and size, and
 * reports a new build only once it has stayed unchanged long enough and opens for reading.
 * LiveWindow keeps the host variables in a 256-slot table indexed by a token's low byte, lists the
 * tokens in the order Tab walks them, and draws the frame above a word-wrapped status line.
 * create() must come before run(), because it records the object in current_, which the static
 * window procedure and the Ctrl-C handler use. run() starts a 55 ms timer whose handler calls the
 * subclass's tick(), resizes the window when the frame or status line changes size, and repaints.
 */
#include "bench/commands/live_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT kTickMs = 55;          // 18 updates a second
constexpr DWORD kSettleMs = 1000;     // a build is loaded once unchanged this long
constexpr DWORD kWholeMs = 15000;     // one not whole, once unchanged this long
constexpr int kMinimumWidth = 360;    // room for a status line of some words

}  // namespace

// Joins the two 32-bit halves of the size into one number: high 1 and low 5 give 4294967301.
bool WatchedFile::read(FILETIME& t, uint64_t& s) const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  t = data.ftLastWriteTime;
  s = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// Any change in time or size restarts the clock and returns false, so a file still being written
// never reports. Once unchanged for 1000 ms, a file that `whole` rejects waits up to 15000 ms from
// its last change and is then taken anyway. A read failure, such as a missing file, returns false
// and leaves `pending` as it was. The tick subtractions are unsigned, so they hold across a wrap
// of GetTickCount.
bool WatchedFile::settled_change() {
  FILETIME t;
  uint64_t s;
  if (!read(t, s)) return false;
  if (CompareFileTime(&t, &time) != 0 || s != size) {
    time = t, size = s, changed_at = GetTickCount(), pending = true;
    return false;
  }
  if (!pending || GetTickCount() - changed_at < kSettleMs) return false;
  if (whole && !whole(path) && GetTickCount() - changed_at < kWholeMs) return false;
  // Opening with only FILE_SHARE_READ fails while another handle has the file open for writing.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;  // a writer still holds it
  CloseHandle(h);
  pending = false;
  return true;
}

bool module_file_whole(const std::string& path) { return !read_pe(path).cut_short; }

LiveWindow* LiveWindow::current_ = nullptr;

// Token 0 is ignored and a repeated token is kept once, in the place it was first added, which is
// the order Tab and the title follow.
void LiveWindow::add_token(uint32_t token) {
  if (!token) return;
  for (uint32_t t : tokens)
    if (t == token) return;
  tokens.push_back(token);
}

void LiveWindow::say(const std::string& line) {
  error = line;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Passes the number of copies made so far plus one, so each call gets a new number. An existing
// file at that path is overwritten, and a copy that fails is not recorded.
std::string LiveWindow::copy_module(const std::string& path, const std::string& file_name) {
  const std::string copy = module_copy_path("view", copies.size() + 1, "-" + file_name);
  if (!CopyFileA(path.c_str(), copy.c_str(), FALSE)) return "";
  copies.push_back(copy);
  return copy;
}

// A file that cannot be deleted, for example one still mapped, is left on disk but is still
// dropped from the list.
void LiveWindow::delete_copies() {
  for (const std::string& c : copies) DeleteFileA(c.c_str());
  copies.clear();
}

// Splits each argument at its first '=', so in "148=9830" the name is "148" and the value is 9830.
// A bad name that token_out_of_range explains gets that reason; any other failure lists the known
// variables. Error numbers count from `first` as 1. Only the low byte of a token picks its slot,
// so 148 and 404 share slot 148.
bool LiveWindow::take_variables(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    uint32_t token = 0;
    double value = 0;
    if (eq == std::string::npos || !parse_variable(arg.substr(0, eq), token) ||
        !parse_number(arg.substr(eq + 1), value)) {
      const std::string range = eq == std::string::npos ? "" : token_out_of_range(arg.substr(0, eq));
      const std::string why =
          !range.empty() ? range + "\n" : "expected VARIABLE=NUMBER; the bench knows\n" + known_variables();
      std::fprintf(stderr, "error: argument %d, \"%s\": %s", i - first + 1, arg.c_str(), why.c_str());
      return false;
    }
    variables[token & 255] = value;
    add_token(token);
  }
  given = tokens;
  return true;
}

// Each entry prints at most ten significant digits and entries are separated by two spaces; the
// entry at `selected` is bracketed. With units, any readable form that for_people gives is added
// in parentheses.
std::string LiveWindow::values(bool units) const {
  std::string s;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const double v = variables[tokens[i] & 255];
    char raw[32];
    std::snprintf(raw, sizeof raw, "%.10g", v);
    std::string one = variable_label(tokens[i]) + "=" + raw;
    const std::string person = units ? for_people(tokens[i], v) : "";
    if (!person.empty()) one += " (" + person + ")";
    if (!s.empty()) s += "  ";
    s += i == selected ? "[" + one + "]" : one;
  }
  return s;
}

// A 100-pixel frame at scale 2 gives 200, which is raised to the 360 minimum.
int LiveWindow::width() const {
  return std::max(frame.pixels.empty() ? 200 : frame.width * scale_, kMinimumWidth);
}

// The status line is as tall as its text, wrapped to the window's width.
int LiveWindow::status_lines_height() const {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  RECT r = {0, 0, width() - 8, 0};
  const std::string line = status();
  DrawTextA(dc, line.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return std::max(18, int(r.bottom) + 6);
}

// For example, a 400 x 300 frame at --scale 4 on a 1500 x 900 room with an 18-pixel status line:
// 1600 is too wide, so scale 3 is tried; 918 is too tall, so scale 2 is tried; 800 x 618 fits. The
// status height is measured again after scaling because width() depends on scale_.
void LiveWindow::fit_window() {
  // If SystemParametersInfoA fails, the work area stays at 32768 on each side, so nothing is
  // scaled down.
  RECT screen = {0, 0, 1 << 15, 1 << 15}, frame_edges = {0, 0, 0, 0};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  // The empty rectangle comes back with negative left and top and positive right and bottom, so
  // right minus left is the total border width.
  AdjustWindowRect(&frame_edges, WS_OVERLAPPEDWINDOW, FALSE);  // the edges and title bar, as negative and positive
  const int room_w = (screen.right - screen.left) - (frame_edges.right - frame_edges.left);
  const int room_h = (screen.bottom - screen.top) - (frame_edges.bottom - frame_edges.top);
  const int fw = frame.pixels.empty() ? 200 : frame.width, fh = frame.pixels.empty() ? 100 : frame.height;
  status_height_ = status_lines_height();
  scale_ = options.scale;
  while (scale_ > 1 && (fw * scale_ > room_w || fh * scale_ + status_height_ > room_h)) --scale_;
  status_height_ = status_lines_height();
  const int w = std::min(width(), room_w), h = std::min(fh * scale_ + status_height_, room_h);
  char said[300] = "";
  // Only at scale 1 can the frame still be larger than the room, because the loop stops shrinking
  // there.
  if (fw * scale_ > room_w || fh * scale_ + status_height_ > room_h)
    std::snprintf(said, sizeof said, "%s: the frame is %d x %d pixels, more than the screen's %ld x %ld holds: "
                  "its right %d and bottom %d pixels are cut", command.c_str(), fw, fh, screen.right - screen.left,
                  screen.bottom - screen.top, std::max(0, fw - w), std::max(0, fh - (h - status_height_)));
  else if (scale_ < options.scale)
    std::snprintf(said, sizeof said, "%s: at --scale %d the frame would be %d x %d pixels, more than the screen's "
                  "%ld x %ld holds: shown at --scale %d", command.c_str(), options.scale, fw * options.scale,
                  fh * options.scale, screen.right - screen.left, screen.bottom - screen.top, scale_);
  // A message is printed only when it differs from the last one, so refitting on every tick does
  // not repeat it.
  if (said != fitted_ && said[0]) {
    std::printf("%s\n", said);
    std::fflush(stdout);
  }
  fitted_ = said;
  RECT r = {0, 0, w, h};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  set_title();
}

void LiveWindow::set_title() {
  const std::string title = "bench " + command + " - " + name + " - " + values(false);
  SetWindowTextA(window, title.c_str());
}

// The size is saved before tick() because the subclass may replace `frame`. InvalidateRect passes
// no erase because paint fills the whole client area itself.
void LiveWindow::on_timer() {
  const int w = frame.width, h = frame.height;
  tick();
  if (frame.width != w || frame.height != h || status_lines_height() != status_height_) fit_window();
  InvalidateRect(window, nullptr, FALSE);
}

void LiveWindow::paint(HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  RECT picture = {0, 0, client.right, client.bottom - status_height_};
  FillRect(dc, &picture, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (!frame.pixels.empty()) {
    BITMAPINFO info = {};
    // The negative height makes the bitmap top-down, so the first row in `pixels` is the top of
    // the picture. COLORONCOLOR then stretches by nearest pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), frame.width, -frame.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, frame.width * scale_, frame.height * scale_, 0, 0, frame.width,
                  frame.height, frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  RECT line = {0, client.bottom - status_height_, client.right, client.bottom};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  line.left += 4, line.right -= 4, line.top += 3;
  SetBkMode(dc, TRANSPARENT);
  // The text turns red while `error` is set, because status() then shows the error instead of the
  // values.
  SetTextColor(dc, error.empty() ? RGB(200, 200, 200) : RGB(255, 80, 80));
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  const std::string text = status();
  DrawTextA(dc, text.c_str(), -1, &line, DT_LEFT | DT_WORDBREAK);
  SelectObject(dc, old);
}

// Escape destroys the window, and WM_DESTROY then ends the message loop. Reducing `selected`
// modulo the count keeps the index valid. Tab matches none of the step keys, so it only moves the
// selection. The new value is used by the next tick.
void LiveWindow::key(WPARAM k) {
  if (k == VK_ESCAPE) return (void)DestroyWindow(window);
  if (tokens.empty()) return;
  if (k == VK_TAB) selected = (selected + 1) % tokens.size();
  const uint32_t token = tokens[selected % tokens.size()];
  const double step = person_step(token);  // a minute of arc, a degree, a PSI
  if (k == VK_UP) variables[token & 255] += step;
  if (k == VK_DOWN) variables[token & 255] -= step;
  if (k == VK_PRIOR) variables[token & 255] += 10 * step;
  if (k == VK_NEXT) variables[token & 255] -= 10 * step;
  set_title();
}

// Window pixels are divided by the scale: at scale 3, x 95 becomes frame pixel 31. Presses outside
// the scaled frame, including the status line, are ignored.
void LiveWindow::press(int x, int y) {
  const int scale = scale_;
  if (!frame.pixels.empty() && x >= 0 && y >= 0 && x < frame.width * scale && y < frame.height * scale)
    click(x / scale, y / scale);
}

LRESULT CALLBACK LiveWindow::window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_TIMER: current_->on_timer(); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      current_->paint(dc);
      EndPaint(w, &ps);
      return 0;
    }
    // The coordinates are cast to short so that positions left of or above the client area come
    // out negative, and press then rejects them.
    case WM_LBUTTONDOWN: current_->press(short(LOWORD(lp)), short(HIWORD(lp))); return 0;
    case WM_KEYDOWN: current_->key(wp); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, message, wp, lp);
}

// Ctrl-C in the console: the copies go, and the report is complete.
BOOL WINAPI LiveWindow::console_break(DWORD) {
  if (current_) current_->remove_copies();
  bench_work_done();
  return FALSE;  // and the process ends as it would
}

bool LiveWindow::create(const char* window_class) {
  // current_ is set before the window exists, so the static procedure can reach this object from
  // the first message it handles.
  current_ = this;
  SetConsoleCtrlHandler(console_break, TRUE);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = window_class;
  RegisterClassA(&wc);
  window = CreateWindowA(window_class, ("bench " + command).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                         wc.hInstance, nullptr);
  if (window) return true;
  // Under Wine a window needs the session's desktop (explorer.exe), which
  // Wine starts for the first window and waits for, 10 s at most; on a busy
  // machine under emulation it can take longer, or die as it starts, and
  // then this process has no display driver for good. With a display
  // named, a fresh worker tries again, a few times.
  const char* display = std::getenv("DISPLAY");
  const bool display_named = display && *display;
  const char* resumed = std::getenv("BENCH_RESUMED");  // how many workers came before this one
  // BENCH_RESUMED=2 gives try 3, which is below 5, so this worker waits one second and asks for a
  // fresh start. With BENCH_RESUMED=4 the try number is 5 and the error is reported instead.
  const int tries = (resumed ? std::atoi(resumed) : 0) + 1;
  constexpr int kWindowTries = 5;
  if (display_named && tries < kWindowTries) {
    Sleep(1000);
    bench_start_anew();
  }
  const char* unused = std::getenv("BENCH_UNUSED_DISPLAY");
  if (display_named)
    std::fprintf(stderr, "error: cannot open a window: Wine has no display driver for %s (%d tries; its "
                 "desktop, explorer.exe, did not start there): is an X server there?\n", display, tries);
  else if (unused && *unused)
    std::fprintf(stderr, "error: cannot open a window: the project's Wine session has no display. DISPLAY "
                 "is %s, but the session takes its display from WINE_DISPLAY: run with WINE_DISPLAY=%s\n",
                 unused, unused);
  else
    std::fprintf(stderr, "error: cannot open a window: no display (under Wine, set WINE_DISPLAY to an X "
                 "display)\n");
  return false;
}

// The window is sized before it is shown, so it first appears at its fitted size. GetMessageA
// returns 0 for the quit posted on WM_DESTROY and -1 on error, and either ends the loop before the
// copies are removed.
void LiveWindow::run() {
  fit_window();
  ShowWindow(window, SW_SHOW);
  SetTimer(window, 1, kTickMs, nullptr);
  std::printf("%s: Tab picks a variable, Up/Down step it, Page Up/Down ten steps, Esc closes\n",
              command.c_str());
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  remove_copies();
}
