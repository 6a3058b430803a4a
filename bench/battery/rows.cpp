// Every row of a check, in the order said: the module's rows (each in the
// file of its family), then a panel's. bench check says the module's; bench
// panel ... check says the panel row, each module's rows, then the window's.
#include "bench/battery/row.h"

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
      &kPanelRow, &kWindowInputsRow, &kWindowClicksRow, &kWindowMemoryRow, &kWindowCostRow,  // rows_window.cpp
  };
  return rows;
}
