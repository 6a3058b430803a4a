// bench view: a live window for a gauge maker. The gauge is updated and
// drawn 18 times a second, the host's gauge rate; a click goes through the
// gauge's mouse list; the keyboard changes the host variables the gauge
// reads (Tab picks one, Up and Down step it, Page Up and Page Down step it
// ten times as far); the values stand in the title and the status line.
// The module is loaded from a copy, so a build can overwrite the file:
// when it changes, the window loads the new build and goes on. A fault is
// shown in the window and printed on the console, and the window stays.
#include "bench/commands/command.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/draw/picture.h"

namespace {

constexpr UINT kTickMs = 55;        // 18 updates a second
constexpr int kStatusHeight = 18;   // the status line under the gauge

// How far one key press moves a variable: a minute of arc, a degree, a PSI.
double small_step(uint32_t token) {
  switch (token) {
    case Latitude: return 40007000.0 / 21600;    // one minute of latitude
    case Longitude: return 281474976710656.0 / 21600;  // one minute of longitude
    case Heading: return 1;
    case LubePressure: return 163.84;
  }
  return 1;
}

struct Viewer {
  std::string source, copy, name;
  FILETIME stamp = {};
  int stable_ticks = 0;             // ticks the file has kept a new stamp
  int copies = 0;
  std::unique_ptr<Bench> bench;
  std::string error;                // why no module is shown, or its fault
  size_t faults_printed = 0;
  std::vector<uint32_t> tokens;     // variables the gauge reads, in order
  std::vector<uint32_t> given;      // those named on the command line
  size_t selected = 0;
  double variables[256] = {};
  Image frame;
  int scale = 1;
  HWND window = nullptr;

  static FILETIME stamp_of(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    return data.ftLastWriteTime;
  }

  void add_token(uint32_t token) {
    if (!token) return;
    for (uint32_t t : tokens)
      if (t == token) return;
    tokens.push_back(token);
  }

  // A fresh copy of the file, loaded and installed; the old one goes first
  // (only one bench drives its services at a time).
  void load() {
    bench.reset();
    if (!copy.empty()) DeleteFileA(copy.c_str());
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    copy = std::string(dir) + "bench-view-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++copies) + "-" + name;
    error.clear();
    faults_printed = 0;
    if (!CopyFileA(source.c_str(), copy.c_str(), FALSE)) {
      error = "error: cannot read " + source;
      std::printf("%s\n", error.c_str());
      return;
    }
    tokens = given;  // a new build may read other variables
    selected = 0;
    bench = std::make_unique<Bench>();
    if (!bench->load(copy)) {
      error = bench->load_fault ? "fault: " : "error: ";
      error += bench->error;
      std::printf("%s\n", error.c_str());
      bench.reset();
      return;
    }
    bench->file_name = name;
    bench->check_records();
    bench->routine(1, 0);  // gauge_install
    for (ElementHeader* e : bench->elements()) {
      if (e->element_type == Needle) add_token(reinterpret_cast<NeedleElement*>(e)->source.token);
      if (e->element_type == String)
        for (const ModuleVariable& v : reinterpret_cast<StringElement*>(e)->sources) add_token(v.token);
    }
    std::printf("view: %s loaded\n", source.c_str());
    std::fflush(stdout);
  }

  void update() {
    if (!bench) return;
    std::copy(std::begin(variables), std::end(variables), std::begin(bench->variables));
    bench->calls.clear();
    bench->routine(3);  // gauge_update: the callbacks run
    for (const ServiceCall& c : bench->calls)  // what the gauge reads for itself
      if (c.offset == 0xA0 && bench->module_record(reinterpret_cast<void*>(uintptr_t(c.args[0])), 28))
        add_token(reinterpret_cast<ModuleVariable*>(uintptr_t(c.args[0]))->token);
    bench->calls.clear();
    Image drawn = compose(*bench);
    if (!drawn.pixels.empty()) frame = std::move(drawn);
    for (; faults_printed < bench->problems.size(); ++faults_printed) {
      error = "fault: " + bench->problems[faults_printed];
      std::printf("%s\n", error.c_str());
    }
    std::fflush(stdout);
  }

  std::string values() const {
    std::string s;
    for (size_t i = 0; i < tokens.size(); ++i) {
      char one[64];
      std::snprintf(one, sizeof one, i == selected ? "[%s=%.10g]" : "%s=%.10g",
                    variable_name(tokens[i]), variables[tokens[i] & 255]);
      if (!s.empty()) s += ' ';
      s += one;
    }
    return s;
  }

  void fit_window() {
    const int w = frame.pixels.empty() ? 200 : frame.width * scale;
    const int h = (frame.pixels.empty() ? 100 : frame.height * scale) + kStatusHeight;
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    set_title();
  }

  void set_title() {
    std::string title = "bench view - ";
    title += name;
    title += " - ";
    title += values();
    SetWindowTextA(window, title.c_str());
  }

  void tick() {
    const FILETIME now = stamp_of(source);
    if (CompareFileTime(&now, &stamp) != 0) {
      // A build may still be writing: wait until the file has kept its
      // new time for two ticks.
      if (++stable_ticks >= 3) {
        stamp = now;
        stable_ticks = 0;
        load();
      }
    } else {
      stable_ticks = 0;
    }
    const int w = frame.width, h = frame.height;
    update();
    if (frame.width != w || frame.height != h) fit_window();
    InvalidateRect(window, nullptr, FALSE);
  }

  void paint(HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    const int gauge_height = client.bottom - kStatusHeight;
    if (!frame.pixels.empty()) {
      BITMAPINFO info = {};
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), frame.width, -frame.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchDIBits(dc, 0, 0, frame.width * scale, frame.height * scale, 0, 0, frame.width,
                    frame.height, frame.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    RECT status = {0, gauge_height, client.right, client.bottom};
    FillRect(dc, &status, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, error.empty() ? RGB(200, 200, 200) : RGB(255, 80, 80));
    const std::string line = error.empty() ? values() : error;
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    DrawTextA(dc, line.c_str(), -1, &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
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
    if (bench && !frame.pixels.empty() && x >= 0 && y >= 0 && x < frame.width * scale &&
        y < frame.height * scale)
      bench->click(x / scale, y / scale);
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

}  // namespace

int command_view(int argc, char** argv, const Options& options) {
  std::vector<std::pair<uint32_t, double>> values;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    uint32_t token = 0;
    double value = 0;
    if (eq == std::string::npos || !parse_variable(arg.substr(0, eq), token) ||
        !parse_number(arg.substr(eq + 1), value)) {
      std::printf("error: argument %d, \"%s\": expected VARIABLE=NUMBER\n", i - 2, arg.c_str());
      return 2;
    }
    values.emplace_back(token, value);
  }
  const std::string module = argv[2];
  const int scale = options.scale;
  Viewer v;
  viewer = &v;
  v.source = module;
  v.name = module.substr(module.find_last_of("/\\") + 1);
  v.scale = scale;
  for (const auto& [token, value] : values) {
    v.variables[token & 255] = value;
    v.add_token(token);
  }
  v.given = v.tokens;
  v.stamp = Viewer::stamp_of(module);
  v.load();
  v.update();

  WNDCLASSA wc = {};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "BenchView";
  RegisterClassA(&wc);
  v.window = CreateWindowA("BenchView", "bench view", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr,
                           nullptr, wc.hInstance, nullptr);
  if (!v.window) return std::printf("error: cannot open a window (is there a display?)\n"), 2;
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
  v.bench.reset();
  if (!v.copy.empty()) DeleteFileA(v.copy.c_str());
  return 0;
}
