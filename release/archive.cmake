# Packs FILES, in that order, into the zip archive ZIP, reproducibly: each
# file copied into STAGING with the same permissions whatever the machine
# and the date EPOCH (seconds since 1970, the commit's), then archived by
# name from there by Info-ZIP's zip with no extra attributes (no owner, no
# second time stamp) and the date read in UTC.
#   cmake -DSTAGING=dir -DZIP=out.zip -DFILES="a|b|c" -DEPOCH=N -P archive.cmake
string(REPLACE "|" ";" FILES "${FILES}")
file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING})
set(names)
foreach(f IN LISTS FILES)
  file(COPY ${f} DESTINATION ${STAGING}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  get_filename_component(name ${f} NAME)
  list(APPEND names ${name})
  execute_process(COMMAND touch -d "@${EPOCH}" ${STAGING}/${name})
endforeach()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -X -D -q ${ZIP} ${names}
                WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
