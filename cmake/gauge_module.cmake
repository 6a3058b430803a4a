# Building a gauge module as ours are built. Included by this checkout's
# CMakeLists.txt, and by a gauge maker's own project in a folder of its own
# (examples/your_gauge/CMakeLists.txt; docs/your-own-gauge.md):
#   include(/path/to/this/checkout/cmake/gauge_module.cmake)
#   gauge_module(my_gauge my_gauge.dll my_gauge.cpp my_gauge.rc)
# with this checkout's cmake/toolchain-i686-mingw.cmake as the toolchain.
include_guard(GLOBAL)
get_filename_component(GAUGES_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The gauge modules: they run in the host's process on any i686 processor
# from the Pentium Pro on, so x87 maths and no SSE; no exceptions, no RTTI,
# no unwind tables. They carry no C runtime at all: no start-up code (the
# module's own DllMain is the entry point), nothing from msvcrt.dll, which a
# plain Windows 95 does not have. What the compiler may still call comes
# from the static libgcc; the homing gauge imports wsprintfA and nothing else.
set(MODULE_CXX_FLAGS -O2 -march=pentiumpro -mtune=generic -mfpmath=387 -mno-sse
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-ident)
# A fixed image base: the linker's automatic one hashes the output path,
# so two checkouts would build different bytes. Relocations stay in.
set(MODULE_LINK_FLAGS -nostdlib -s -Wl,--entry,_DllMain@12 -Wl,--no-insert-timestamp
    -Wl,--disable-auto-image-base,--image-base,0x10000000
    -Wl,--major-os-version,4,--minor-os-version,0
    -Wl,--major-subsystem-version,4,--minor-subsystem-version,0
    -Wl,--major-image-version,0,--minor-image-version,0)

add_library(gauge_frame OBJECT ${GAUGES_ROOT}/frame/module.cpp)
target_include_directories(gauge_frame PUBLIC ${GAUGES_ROOT})
target_compile_options(gauge_frame PRIVATE ${MODULE_CXX_FLAGS})

# gauge_module(TARGET FILE_NAME [SHIPPED] SOURCES...): a module named
# FILE_NAME, built like ours (no C runtime). SHIPPED: into DIST_DIR, beside
# the release; otherwise into the build folder of the CMakeLists.txt that
# makes it.
function(gauge_module target file_name)
  cmake_parse_arguments(G "SHIPPED" "" "" ${ARGN})
  get_filename_component(stem ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set(MODULE_FILE ${file_name})
  configure_file(${GAUGES_ROOT}/frame/exports.def.in ${CMAKE_CURRENT_BINARY_DIR}/${stem}.def @ONLY)
  add_library(${target} SHARED ${G_UNPARSED_ARGUMENTS} $<TARGET_OBJECTS:gauge_frame>
              ${CMAKE_CURRENT_BINARY_DIR}/${stem}.def)
  target_include_directories(${target} PRIVATE ${GAUGES_ROOT})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${MODULE_CXX_FLAGS}>)
  target_link_options(${target} PRIVATE ${MODULE_LINK_FLAGS})
  target_link_libraries(${target} PRIVATE gcc)
  if(G_SHIPPED)
    set(where ${DIST_DIR})
  else()
    set(where ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext}
                        RUNTIME_OUTPUT_DIRECTORY ${where})
  # Named by build.sh's last line, the tests' fixtures aside.
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
    file(RELATIVE_PATH built ${CMAKE_SOURCE_DIR} ${where}/${file_name})
    set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_FILES ${built})
  endif()
endfunction()
