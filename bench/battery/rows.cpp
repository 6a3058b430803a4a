// Every row of a check, in the order said: the module's rows (each in the
// file of its family), then a panel's. bench check says the module's; bench
// panel ... check says the panel row, each module's rows, then the window's.
#include "bench/battery/row.h"

#include <cstdio>

const std::vector<const RowDef*>& check_rows() {
  static const std::vector<const RowDef*> rows = {
      &kFileRow,   &kImportsRow, &kRelocationRow,                               // rows_file.cpp
      &kRecordsRow, &kRoutinesRow,                                              // rows_records.cpp
      &kFpuRow,                                                                 // rows_fpu.cpp
      &kInputsRow,                                                              // rows_inputs.cpp
      &kClicksRow,                                                              // rows_clicks.cpp
      &kReloadRow,                                                              // rows_reload.cpp
      &kMemoryRow, &kCostRow,                                                   // rows_memory.cpp
      &kTogetherRow,                                                            // rows_reload.cpp
      &kPanelRow, &kModuleRow, &kWindowRow,                                     // rows_window.cpp
      &kWindowInputsRow, &kWindowClicksRow, &kWindowMemoryRow, &kWindowCostRow,
  };
  return rows;
}

std::string describe_rows() {
  static constexpr const char* kOf[] = {"the file", "each gauge", "the gauges together", "the panel", "the window",
                                        "the check"};
  std::string text = "the rows of a check, in the order said, each of the module's file, of each gauge, of a "
                     "module's gauges\ntogether; a panel's check says the panel row, then each module's rows, then "
                     "the window's:\n";
  for (const RowDef* row : check_rows()) {
    char line[400];
    std::snprintf(line, sizeof line, "  %-10s  %-19s  %s\n", row->name, kOf[int(row->on)], row->checks);
    text += line;
  }
  return text;
}
