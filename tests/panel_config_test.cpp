// The panel.cfg reader: a table of files, good and bad, each with what is
// read from it and the messages it gives; then the committed example panel
// and the test panel read clean.
//
//   panel_config_test EXAMPLE_PANEL_CFG FIXTURE_PANEL_CFG
#include <string>
#include <vector>

#include "bench/panel/panel_config.h"
#include "tests/check.h"

namespace {

// Prints "-" for an absent value, so a missing width or height can never be mistaken for a number
// in the expected strings: a gauge with width 80 and no height reads "80,-".
std::string number_or_dash(const std::optional<int>& n) { return n ? std::to_string(*n) : "-"; }

// What was read, one line a window and one a gauge.
std::string describe(const panel::PanelConfig& config) {
  // Builds one line for each window and one indented line for each gauge, in the order
  // config.windows and w.gauges hold them. Every read string in kCases and kCommitted is compared
  // with this text exactly, so any change to the format here must be made in all of them too.
  std::string s;
  for (const panel::Window& w : config.windows) {
    // The file name is printed even when it is empty, which is why a window with no file= reads
    // "file  size" with two blanks.
    s += "window " + std::to_string(w.number) + " line " + std::to_string(w.line) + " file " + w.file +
         " size ";
    // With no size_mm the whole size is a single "-". Otherwise it is the width followed by the
    // height or a dash: size_mm=640 reads "640,-" and size_mm=320,120 reads "320,120".
    s += w.size_mm ? std::to_string(w.size_mm->width) + "," + number_or_dash(w.size_mm->height) : "-";
    s += "\n";
    // Each gauge shows its key as it was written, case kept (GAUGE01 stays GAUGE01), with module
    // and gauge joined back by "!" so a reader can check that the split happened at the right
    // place.
    for (const panel::GaugeLine& g : w.gauges)
      s += "  line " + std::to_string(g.line) + " " + g.key + " " + g.module + "!" + g.gauge + " at " +
           std::to_string(g.x) + "," + std::to_string(g.y) + " size " + number_or_dash(g.width) + "," +
           number_or_dash(g.height) + "\n";
  }
  // The text is empty when no window was read, which is what kNoneRead expects.
  return s;
}

// One row of the table: a name used in failure messages, the whole file text handed to the reader,
// and what must come out of it.
struct Case {
  const char* what;
  const char* text;
  // The exact describe() output, newlines included, so even a missing trailing newline fails the
  // case.
  const char* read;                 // describe() of what is read
  // The messages are compared as a whole vector, so both their count and their order count.
  std::vector<std::string> errors;  // in line order
};

// Expected read for files that hold no [WindowNN] section at all.
const char* const kNoneRead = "";

// The cases come in four groups: good files, gauge lines that cannot be read, other lines in a
// window, and sections. In the failing cases the bad line gives a message and is passed over,
// while the good lines around it are still read. A window's line is the line of its section
// header. Lines are counted from 1, and a byte-order mark or CR LF endings do not shift the count.
const Case kCases[] = {
    // Good files.
    {"the readme's example",
     "[Window00]\nfile=panel.bmp\nsize_mm=640\nposition=7\nvisible=1\nident=MAIN_PANEL\n\n"
     "gauge06=vaneo2!vaneo2, 400, 130, 63, 63\ngauge07=Sumpmeter1!Vexo.Sumpmeter1, 480, 130, 101, 101\n",
     "window 0 line 1 file panel.bmp size 640,-\n"
     "  line 8 gauge06 vaneo2!vaneo2 at 400,130 size 63,63\n"
     "  line 9 gauge07 Sumpmeter1!Vexo.Sumpmeter1 at 480,130 size 101,101\n",
     {}},
    {"byte-order mark, CR LF, keys in any case and order, comments whole and trailing",
     "\xEF\xBB\xBF// a panel\r\n[WINDOW01]\r\n; the gauges first\r\n"
     "GAUGE01=Sumpmeter1!Vexo.Sumpmeter1,480,130 ; no size\r\n"
     "Gauge02 = vaneo2!vaneo2 ,\t1 , 2 // tabs and blanks\r\nFile=bg.bmp // the bitmap\r\nSize_MM=320,120\r\n",
     "window 1 line 2 file bg.bmp size 320,120\n"
     "  line 4 GAUGE01 Sumpmeter1!Vexo.Sumpmeter1 at 480,130 size -,-\n"
     "  line 5 Gauge02 vaneo2!vaneo2 at 1,2 size -,-\n",
     {}},
    {"a width alone, the smallest size, a corner left of and above the panel",
     "[Window00]\nsize_mm=1,1\ngauge00=a!b, -3, -1, 80\ngauge01=a!b, 0, 0, 1, 1\n",
     "window 0 line 1 file  size 1,1\n"
     "  line 3 gauge00 a!b at -3,-1 size 80,-\n"
     "  line 4 gauge01 a!b at 0,0 size 1,1\n",
     {}},
    {"other sections and keys are the host's; two windows, each with its own keys",
     "junk before any section\n[Window Titles]\nwindow00=Main Panel\n[Views]\nnot a key\n"
     "[Window00]\nfile=a.bmp\nvisible=1\ngauge=x\ngaugeA=x\ngauge00=m!g, 1, 2\n"
     "[Window02]\nfile=b.bmp\ngauge00=m!h, 3, 4\n[Vcockpit01]\ngauge00=broken\n",
     "window 0 line 6 file a.bmp size -\n"
     "  line 11 gauge00 m!g at 1,2 size -,-\n"
     "window 2 line 12 file b.bmp size -\n"
     "  line 14 gauge00 m!h at 3,4 size -,-\n",
     {}},
    {"no line end on the last line", "[Window00]\nfile=a.bmp\ngauge00=m!g, 1, 2",
     "window 0 line 1 file a.bmp size -\n  line 3 gauge00 m!g at 1,2 size -,-\n", {}},
    {"no window at all", "[Window Titles]\nwindow00=Main Panel\n", kNoneRead, {}},

    // Gauge lines that cannot be read.
    {"too few values", "[Window00]\nfile=a.bmp\ngauge03=vaneo2, 10\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge03 needs module!gauge, x, y: \"vaneo2, 10\""}},
    {"no value", "[Window00]\nfile=a.bmp\ngauge00=\n", "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00 needs module!gauge, x, y: \"\""}},
    {"a comment cuts the line", "[Window00]\nfile=a.bmp\ngauge00=m!g, 1 // , 2\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00 needs module!gauge, x, y: \"m!g, 1\""}},
    {"too many values", "[Window00]\nfile=a.bmp\ngauge00=m!g, 1, 2, 3, 4, 5\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00 has 6 values; it takes module!gauge, x, y, width, height: "
      "\"m!g, 1, 2, 3, 4, 5\""}},
    {"names without !, or empty on one side, or two !",
     "[Window00]\nfile=a.bmp\ngauge00=vaneo2, 1, 2\ngauge01=!vaneo2, 1, 2\ngauge02=vaneo2!, 1, 2\n"
     "gauge03=a!b!c, 1, 2\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00 names \"vaneo2\", not module!gauge",
      "panel.cfg:4: gauge01 names \"!vaneo2\", not module!gauge",
      "panel.cfg:5: gauge02 names \"vaneo2!\", not module!gauge",
      "panel.cfg:6: gauge03 names \"a!b!c\", not module!gauge"}},
    {"numbers that are not whole numbers",
     "[Window00]\nfile=a.bmp\ngauge00=m!g, 1O, 2\ngauge01=m!g, 1, , 3\ngauge02=m!g, 1, 2, 63.5\n"
     "gauge03=m!g, 1, 2, 3, +4\ngauge04=m!g, 99999999999, 2\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00: x is not a whole number: \"1O\"",
      "panel.cfg:4: gauge01: y is not a whole number: \"\"",
      "panel.cfg:5: gauge02: width is not a whole number: \"63.5\"",
      "panel.cfg:6: gauge03: height is not a whole number: \"+4\"",
      "panel.cfg:7: gauge04: x is not a whole number: \"99999999999\""}},
    {"sizes of 0 or less", "[Window00]\nfile=a.bmp\ngauge00=m!g, 1, 2, 0\ngauge01=m!g, 1, 2, 5, -5\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: gauge00: width must be more than 0, not 0",
      "panel.cfg:4: gauge01: height must be more than 0, not -5"}},
    {"one number twice, in another case; the good lines are still read",
     "[Window00]\nfile=a.bmp\ngauge01=m!g, 1, 2\ngauge02=m!h, 1, 2\nGAUGE01=m!i, 5, 6\n",
     "window 0 line 1 file a.bmp size -\n  line 3 gauge01 m!g at 1,2 size -,-\n"
     "  line 4 gauge02 m!h at 1,2 size -,-\n",
     {"panel.cfg:5: GAUGE01 again; the first is on line 3 (each gauge line needs its own number)"}},

    {"one number written two ways: the same number",
     "[Window00]\nfile=a.bmp\ngauge01=m!g, 1, 2\ngauge1=m!h, 1, 2\ngauge001=m!i, 1, 2\ngauge10=m!j, 1, 2\n",
     "window 0 line 1 file a.bmp size -\n  line 3 gauge01 m!g at 1,2 size -,-\n"
     "  line 6 gauge10 m!j at 1,2 size -,-\n",
     {"panel.cfg:4: gauge1 is gauge01 again; the first is on line 3 (each gauge line needs its own number)",
      "panel.cfg:5: gauge001 is gauge01 again; the first is on line 3 (each gauge line needs its own number)"}},
    {"coordinates and sizes up to 100000 either way, and no further",
     "[Window00]\nsize_mm=100000,100000\ngauge00=m!a, -100000, 100000, 100000, 100000\n"
     "gauge01=m!b, 100001, 0\ngauge02=m!c, 0, -100001\ngauge03=m!d, 0, 0, 100001\n"
     "gauge04=m!e, 0, 0, 1, 100001\ngauge05=m!f, 2147483600, 10, 100, 100\n[Window01]\nsize_mm=100001\n",
     "window 0 line 1 file  size 100000,100000\n  line 3 gauge00 m!a at -100000,100000 size 100000,100000\n"
     "window 1 line 9 file  size -\n",
     {"panel.cfg:4: gauge01: x is 100001; the bench takes -100000 to 100000",
      "panel.cfg:5: gauge02: y is -100001; the bench takes -100000 to 100000",
      "panel.cfg:6: gauge03: width is 100001; the bench takes 1 to 100000",
      "panel.cfg:7: gauge04: height is 100001; the bench takes 1 to 100000",
      "panel.cfg:8: gauge05: x is 2147483600; the bench takes -100000 to 100000",
      "panel.cfg:9: [Window01] needs file= (its bitmap) or size_mm= (its size)",
      "panel.cfg:10: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"100001\""}},

    // Other lines in a window.
    {"a line with no =", "[Window00]\nfile=a.bmp\ngauge03 vaneo2!vaneo2, 1, 2\n=x\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: expected key=value, not \"gauge03 vaneo2!vaneo2, 1, 2\" (is the = missing?)",
      "panel.cfg:4: expected key=value, not \"=x\" (is the = missing?)"}},
    {"file twice, or naming nothing", "[Window00]\nfile=a.bmp\nFILE=b.bmp\n[Window01]\nsize_mm=5\nfile=\n",
     "window 0 line 1 file a.bmp size -\nwindow 1 line 4 file  size 5,-\n",
     {"panel.cfg:3: FILE again; the first is on line 2", "panel.cfg:6: file= names no bitmap"}},
    {"sizes it cannot read",
     "[Window00]\nfile=a.bmp\nsize_mm=640x240\n[Window01]\nfile=a.bmp\nsize_mm=0,240\n"
     "[Window02]\nfile=a.bmp\nsize_mm=640,0\n[Window03]\nfile=a.bmp\nsize_mm=640,240,1\n"
     "[Window04]\nfile=a.bmp\nsize_mm=\n",
     "window 0 line 1 file a.bmp size -\nwindow 1 line 4 file a.bmp size -\n"
     "window 2 line 7 file a.bmp size -\nwindow 3 line 10 file a.bmp size -\n"
     "window 4 line 13 file a.bmp size -\n",
     {"panel.cfg:3: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"640x240\"",
      "panel.cfg:6: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"0,240\"",
      "panel.cfg:9: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"640,0\"",
      "panel.cfg:12: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"640,240,1\"",
      "panel.cfg:15: size_mm needs a width and, if you like, a height, whole numbers from 1 to 100000 "
      "(size_mm=640,240): \"\""}},
    {"a window with no size, named at its section, before later lines",
     "[Window00]\ngauge00=m!g, 1\n[window01]\nsize_mm=10\n[Window02]\n",
     "window 0 line 1 file  size -\nwindow 1 line 3 file  size 10,-\nwindow 2 line 5 file  size -\n",
     {"panel.cfg:1: [Window00] needs file= (its bitmap) or size_mm= (its size)",
      "panel.cfg:2: gauge00 needs module!gauge, x, y: \"m!g, 1\"",
      "panel.cfg:5: [Window02] needs file= (its bitmap) or size_mm= (its size)"}},

    // Sections.
    {"a window twice; its second section's lines are not read",
     "[Window00]\nfile=a.bmp\n[Window00]\nfile=b.bmp\ngauge00=m!g, 1, 2\n",
     "window 0 line 1 file a.bmp size -\n",
     {"panel.cfg:3: [Window00] again; the first is on line 1, and the host reads that one only: the lines of this "
      "one are passed over"}},
    {"a section with no closing ], with its line number after a mark and CR LF",
     "\xEF\xBB\xBF[Window00]\r\nfile=a.bmp\r\n[Window01\r\ngauge00=m!g\r\n",
     "window 0 line 1 file a.bmp size -\n", {"panel.cfg:3: a section name needs its closing ]: \"[Window01\""}},
};

}  // namespace

// argv[1] is the committed example panel and argv[2] is the test panel. The table cases need no
// file of their own.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: panel_config_test EXAMPLE_PANEL_CFG FIXTURE_PANEL_CFG\n");
    return 2;
  }
  // Each text is read under the name "panel.cfg", which begins every message, as in "panel.cfg:3:
  // ...".
  for (const Case& c : kCases) {
    const panel::PanelConfig config = panel::read_panel_config(c.text, "panel.cfg");
    const std::string read = describe(config);
    expect(read == c.read, "%s: read\n%s, not\n%s", c.what, read.c_str(), c.read);
    // ok() is checked against an empty message list in both directions: ok() is true exactly when
    // there are no errors.
    expect(config.errors == c.errors && config.ok() == c.errors.empty(), "%s: %zu message(s), not %zu",
           c.what, config.errors.size(), c.errors.size());
    // Compares the messages one by one, up to the shorter list. When the counts differ, this still
    // shows which message went wrong first.
    for (size_t i = 0; i < config.errors.size() && i < c.errors.size(); ++i)
      expect(config.errors[i] == c.errors[i], "%s: message %zu is\n  %s\nnot\n  %s", c.what, i + 1,
             config.errors[i].c_str(), c.errors[i].c_str());
  }

  // Windows 0 and 2 with no 1 between them. window(2) finds its window by section number, not by
  // position: [Window02] sits second in the list, at index 1.
  const panel::PanelConfig two = panel::read_panel_config("[Window00]\nfile=a\n[Window02]\nfile=b\n", "p");
  // The lookup must return the [Window02] section, whose file= value is "b".
  expect(two.window(2) && two.window(2)->file == "b", "window(2) finds [Window02]");
  // No section is numbered 1, so window(1) must find nothing even though two windows were read.
  expect(!two.window(1), "window(1) finds no [Window01]");

  // The committed panels.
  const struct {
    // Path of a panel file on disk, given on the command line.
    const char* path;
    const char* read;
  } kCommitted[] = {
      {argv[1],
       "window 0 line 8 file panel.bmp size 640,-\n"
       "  line 15 gauge06 vaneo2!vaneo2 at 400,130 size 63,63\n"
       "  line 16 gauge07 Sumpmeter1!Vexo.Sumpmeter1 at 480,130 size 101,101\n"},
      {argv[2],
       "window 0 line 6 file panel.bmp size -\n"
       "  line 8 gauge00 vaneo2!vaneo2 at 8,8 size -,-\n"
       "  line 9 gauge01 Sumpmeter1!Vexo.Sumpmeter1 at 80,8 size 80,-\n"
       "  line 10 gauge02 three_gauges!left at 168,8 size -,-\n"
       "  line 11 gauge03 three_gauges!middle at 224,8 size 96,60\n"
       "  line 12 gauge04 three_gauges!right at 168,64 size 40,56\n"},
  };
  // Committed files must read with no message at all and produce exactly the windows and gauges
  // listed.
  for (const auto& [path, expected] : kCommitted) {
    const panel::PanelConfig config = panel::read_panel_config_file(path);
    // On failure only the first message is shown, which is enough to find the line at fault.
    expect(config.ok(), "%s reads with no message (%s)", path,
           config.errors.empty() ? "" : config.errors[0].c_str());
    expect(describe(config) == expected, "%s: read\n%s", path, describe(config).c_str());
  }
  // Names a file that is expected not to exist by adding ".absent" to the test panel's path.
  const std::string missing = std::string(argv[2]) + ".absent";
  const panel::PanelConfig none = panel::read_panel_config_file(missing);
  // A file that cannot be opened gives exactly one message, "cannot open" followed by its path,
  // and no windows.
  expect(none.errors == std::vector<std::string>{"cannot open " + missing} && none.windows.empty(),
         "a missing file gives one message");
  // Every check above runs whether or not earlier ones failed. main returns whatever finish()
  // reports for them all.
  return finish();
}
