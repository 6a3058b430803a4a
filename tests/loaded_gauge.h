// A module loaded through the bench host, its first gauge installed as the
// host does before the first update: how every test program starts. A load
// that fails is one failed check, with the bench's line saying why.
#pragma once

#include "bench/core/core.h"
#include "tests/check.h"

// Null when the load failed (path null: none was named).
inline Gauge* loaded_gauge(Host& host, const char* path, bool install = true) {
  const LoadResult loaded = path ? host.load(path) : LoadResult{};
  if (!expect(bool(loaded), "load %s: %s", path ? path : "(none)", loaded.error.c_str())) return nullptr;
  Gauge& gauge = loaded.module->gauge();
  if (install) gauge.routine(Routine::Install);
  return &gauge;
}
