// The memory rule's allowance for a window of many gauges: committed
// memory taken in two steps of 64 KiB and kept, over 96 frames, is much
// for a window of up to 8 gauges (16 KiB each may take once) and not for
// one of 9 or more, as a sound 20-gauge panel's host takes it. And when
// frames count as slower than the host's, which cuts the memory row short.
#include <windows.h>

#include "bench/battery/measures.h"
#include "tests/check.h"

int main() {
  const struct {
    int gauges;
    bool fails;
  } cases[] = {{1, true}, {7, true}, {8, true}, {9, false}, {20, false}};
  for (const auto& c : cases) {
    int frame = 0;
    const FrameGrowth g = measure_growth(
        [&] {
          if (++frame == 30 || frame == 70)
            VirtualAlloc(nullptr, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);  // kept
        },
        96, {}, c.gauges);
    expect((g.result == FrameGrowth::Fail) == c.fails, "%d gauges, 128 KiB kept over 96 frames: %s, not %s (%s)",
           c.gauges, g.result == FrameGrowth::Fail ? "FAIL" : "no FAIL", c.fails ? "FAIL" : "no FAIL", g.found.c_str());
  }
  // 55 ms a frame in all, 8 frames' grace; more than half of 8 or more over it.
  const struct {
    int frames, over;
    double elapsed_ms;
    bool slow;
  } paces[] = {{10, 0, 990, false},  {10, 0, 990.5, true}, {0, 0, 440, false}, {0, 0, 441, true},
               {8, 4, 300, false},   {8, 5, 300, true},    {7, 7, 420, false}, {2000, 1000, 1000, false},
               {2000, 1001, 1000, true}};
  for (const auto& p : paces)
    expect(slower_than_host(p.frames, p.over, p.elapsed_ms) == p.slow,
           "%d frames, %d over 55 ms, %.1f ms in all: judged %s, but that is %s", p.frames, p.over,
           p.elapsed_ms, p.slow ? "not slow" : "slow", p.slow ? "slow" : "not slow");
  return finish();
}
