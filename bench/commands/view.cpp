// bench view MODULE [--scale N] [VARIABLE=VALUE]...: a live window for a
// gauge maker. The gauge is updated and drawn 18 times a second, the host's
// gauge rate; a click goes through the gauge's mouse list; the keyboard
// changes the host variables the gauge reads (Tab picks one, Up and Down
// step it, Page Up and Page Down step it ten times as far); the values stand
// in the title and the status line. The module is loaded from a copy, so a
// build can overwrite the file: once the file is whole and has stopped
// changing, the window loads the new build and goes on. A fault is shown in
// the window and printed on the console, and the window stays; after a call
// that did not return, the supervising process opens the window again,
// waiting for the next build. Exit status 1 when the module faulted.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/commands/command.h"
#include "bench/draw/picture.h"

namespace {

constexpr UINT kTickMs = 55;          // 18 updates a second
constexpr DWORD kSettleMs = 1000;     // a build is loaded once unchanged this long
constexpr int kMinimumWidth = 360;    // room for a status line of some words

// How far one key press moves a variable: a minute of arc, a degree, a PSI.
double small_step(uint32_t token) {
  switch (token) {
    case Latitude: return 40007000.0 / 21600;            // one minute of latitude
    case Longitude: return 281474976710656.0 / 21600;    // one minute of longitude
    case Heading: return 1;
    case LubePressure: return 163.84;
  }
  return 1;
}

// The module's file as a build writes it: a new version is taken once it
// has kept its size and time for a while and opens without a sharing
// error, so a half-written file is never loaded.
struct WatchedFile {
  std::string path;
  FILETIME time = {};
  uint64_t size = 0;
  DWORD changed_at = 0;  // when time or size last changed
  bool pending = false;  // changed since the last load

  bool read(FILETIME& t, uint64_t& s) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    t = data.ftLastWriteTime;
    s = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
  }
  void take_current() { read(time, size); }
  // True once a changed file has settled and can be read.
  bool settled_change() {
    FILETIME t;
    uint64_t s;
    if (!read(t, s)) return false;
    if (CompareFileTime(&t, &time) != 0 || s != size) {
      time = t, size = s, changed_at = GetTickCount(), pending = true;
      return false;
    }
    if (!pending || GetTickCount() - changed_at < kSettleMs) return false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;  // a writer still holds it
    CloseHandle(h);
    pending = false;
    return true;
  }
};

struct Viewer {
  WatchedFile file;
  std::string name, copy;
  std::string gauge_name;           // MODULE!GAUGE: the gauge shown; empty: the module's only one
  bool wrong_gauge = false;         // no such gauge, or several and none named
  Options options;
  std::vector<std::string> copies;  // made by this process, removed at the end
  std::unique_ptr<Host> host;
  Gauge* gauge = nullptr;           // of the module loaded, if one is
  std::string error;                // why no module is shown, or its fault
  bool faulted = false;             // the module faulted at some point
  size_t faults_printed = 0;
  std::vector<uint32_t> tokens;     // variables the gauge reads, in order
  std::vector<uint32_t> given;      // those named on the command line
  size_t selected = 0;
  double variables[256] = {};
  Image frame;
  int status_height = 18;
  HWND window = nullptr;

  void add_token(uint32_t token) {
    if (!token) return;
    for (uint32_t t : tokens)
      if (t == token) return;
    tokens.push_back(token);
  }

  // Messages name the user's file, not the copy.
  std::string named(std::string text) const {
    for (size_t at; !copy.empty() && (at = text.find(copy)) != std::string::npos;)
      text.replace(at, copy.size(), file.path);
    return text;
  }
  void say(const std::string& line) {
    error = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  // A fresh copy of the file, loaded and installed; the old one goes first.
  void load() {
    gauge = nullptr;
    host.reset();
    copy = module_copy_path("view", copies.size() + 1, "-" + name);
    error.clear();
    faults_printed = 0;
    if (!CopyFileA(file.path.c_str(), copy.c_str(), FALSE)) return say("error: cannot read " + file.path);
    copies.push_back(copy);
    tokens = given;  // a new build may read other variables
    selected = 0;
    host = std::make_unique<Host>();
    host->timeout_ms = options.timeout_ms;
    const LoadResult loaded = host->load(copy, {.name = name});
    if (!loaded) {
      const bool fault = loaded.status == LoadResult::Faulted;
      faulted |= fault;
      say(named((fault ? "fault: " : "error: ") + loaded.error));
      host.reset();
      return;
    }
    Module& module = *loaded.module;
    gauge = gauge_name.empty() ? module.gauges.size() == 1 ? &module.gauge() : nullptr
                               : module.find_gauge(gauge_name);
    if (!gauge) {
      wrong_gauge = true;
      say("error: " + file.path + (gauge_name.empty() ? " holds " + std::to_string(module.gauges.size()) +
                                                           " gauges: " + module.gauge_names() + "; name one as " +
                                                           file.path + "!GAUGE"
                                                     : " has no gauge named \"" + gauge_name +
                                                           "\"; its gauges: " + module.gauge_names()));
      return;
    }
    gauge->check_records();
    gauge->routine(Routine::Install);
    for (uint32_t token : gauge->variables_read()) add_token(token);
    std::printf("view: %s loaded\n", file.path.c_str());
    std::fflush(stdout);
  }

  void update() {
    if (!gauge) return;
    std::copy(std::begin(variables), std::end(variables), std::begin(host->variables));
    host->calls.clear();
    gauge->routine(Routine::Update);  // the callbacks run
    for (uint32_t token : gauge->variables_read()) add_token(token);  // what it reads for itself
    host->calls.clear();
    Image drawn = compose(*gauge);
    if (!drawn.pixels.empty()) frame = std::move(drawn);
    for (; faults_printed < host->problems.size(); ++faults_printed) {
      faulted = true;
      say("fault: " + host->problems[faults_printed]);
    }
  }

  std::string values(bool units) const {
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

  int width() const { return std::max(frame.pixels.empty() ? 200 : frame.width * options.scale, kMinimumWidth); }
  std::string status() const { return error.empty() ? values(true) : error; }

  // The status line is as tall as its text, wrapped to the window's width.
  int status_lines_height() const {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    RECT r = {0, 0, width() - 8, 0};
    const std::string line = status();
    DrawTextA(dc, line.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return std::max(18, int(r.bottom) + 6);
  }

  void fit_window() {
    status_height = status_lines_height();
    const int h = (frame.pixels.empty() ? 100 : frame.height * options.scale) + status_height;
    RECT r = {0, 0, width(), h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    set_title();
  }

  void set_title() {
    const std::string title = "bench view - " + name + " - " + values(false);
    SetWindowTextA(window, title.c_str());
  }

  void tick() {
    if (file.settled_change()) load();
    const int w = frame.width, h = frame.height;
    update();
    if (frame.width != w || frame.height != h || status_lines_height() != status_height) fit_window();
    InvalidateRect(window, nullptr, FALSE);
  }

  void paint(HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    RECT gauge = {0, 0, client.right, client.bottom - status_height};
    FillRect(dc, &gauge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!frame.pixels.empty()) {
      BITMAPINFO info = {};
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), frame.width, -frame.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, 0, frame.width * options.scale, frame.height * options.scale, 0, 0, frame.width,
                    frame.height, frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    RECT line = {0, client.bottom - status_height, client.right, client.bottom};
    FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    line.left += 4, line.right -= 4, line.top += 3;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, error.empty() ? RGB(200, 200, 200) : RGB(255, 80, 80));
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    const std::string text = status();
    DrawTextA(dc, text.c_str(), -1, &line, DT_LEFT | DT_WORDBREAK);
    SelectObject(dc, old);
  }

  void key(WPARAM k) {
    if (k == VK_ESCAPE) return (void)DestroyWindow(window);
    if (tokens.empty()) return;
    if (k == VK_TAB) selected = (selected + 1) % tokens.size();
    const uint32_t token = tokens[selected % tokens.size()];
    const double step = small_step(token);
    if (k == VK_UP) variables[token & 255] += step;
    if (k == VK_DOWN) variables[token & 255] -= step;
    if (k == VK_PRIOR) variables[token & 255] += 10 * step;
    if (k == VK_NEXT) variables[token & 255] -= 10 * step;
    set_title();
  }

  void click(int x, int y) {
    const int scale = options.scale;
    if (gauge && !frame.pixels.empty() && x >= 0 && y >= 0 && x < frame.width * scale &&
        y < frame.height * scale)
      gauge->click(x / scale, y / scale);
  }

  void remove_copies() {
    gauge = nullptr;
    host.reset();
    for (const std::string& c : copies) DeleteFileA(c.c_str());  // one still mapped stays
    copies.clear();
  }
};

Viewer* viewer = nullptr;

LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_TIMER: viewer->tick(); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      viewer->paint(dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: viewer->click(short(LOWORD(lp)), short(HIWORD(lp))); return 0;
    case WM_KEYDOWN: viewer->key(wp); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, message, wp, lp);
}

// Ctrl-C in the console: the copies go, and the report is complete.
BOOL WINAPI on_console_break(DWORD) {
  if (viewer) viewer->remove_copies();
  bench_work_done();
  return FALSE;  // and the process ends as it would
}

}  // namespace

int command_view(int argc, char** argv, const Options& options) {
  Viewer v;
  viewer = &v;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    uint32_t token = 0;
    double value = 0;
    if (eq == std::string::npos || !parse_variable(arg.substr(0, eq), token) ||
        !parse_number(arg.substr(eq + 1), value)) {
      const std::string range = eq == std::string::npos ? "" : token_out_of_range(arg.substr(0, eq));
      const std::string why =
          !range.empty() ? range + "\n" : "expected VARIABLE=NUMBER; the bench knows\n" + known_variables();
      std::fprintf(stderr, "error: argument %d, \"%s\": %s", i - 2, arg.c_str(), why.c_str());
      return 2;
    }
    v.variables[token & 255] = value;
    v.add_token(token);
  }
  v.given = v.tokens;
  v.options = options;
  GaugeName named;
  if (!parse_gauge_name(argv[2], named)) return 2;
  v.file.path = named.module;
  v.gauge_name = named.gauge;
  v.name = v.file.path.substr(v.file.path.find_last_of("/\\") + 1);
  SetConsoleCtrlHandler(on_console_break, TRUE);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "BenchView";
  RegisterClassA(&wc);
  v.window = CreateWindowA("BenchView", "bench view", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (!v.window) {
    const char* unused = std::getenv("BENCH_UNUSED_DISPLAY");
    if (unused && *unused)
      std::fprintf(stderr, "error: cannot open a window: the project's Wine session has no display. DISPLAY "
                   "is %s, but the session takes its display from WINE_DISPLAY: run with WINE_DISPLAY=%s\n",
                   unused, unused);
    else
      std::fprintf(stderr, "error: cannot open a window: no display (under Wine, set WINE_DISPLAY to an X "
                   "display)\n");
    return 2;
  }
  // After a call that did not return, the supervisor opens the window
  // again: it shows why and waits for the next build of the file.
  const char* hung = std::getenv("BENCH_VIEW_FAULT");
  v.file.take_current();
  if (hung && *hung) {
    v.faulted = true;
    v.error = std::string("fault: ") + hung + "; waiting for a new build of " + v.file.path;
  } else {
    v.load();
    if (v.wrong_gauge) {
      DestroyWindow(v.window);
      v.remove_copies();
      return 2;
    }
    v.update();
  }
  v.fit_window();
  ShowWindow(v.window, SW_SHOW);
  SetTimer(v.window, 1, kTickMs, nullptr);
  std::printf("view: Tab picks a variable, Up/Down step it, Page Up/Down ten steps, Esc closes\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  v.remove_copies();
  return v.faulted ? 1 : 0;
}
