cmake_minimum_required(VERSION 3.25)
# Run at build time: cmake -DTARGET=<name> -DFILES=<a;b;...> [-DRULE=adapter] -DSTAMP=<file>
#   -P CheckLayering.cmake
# By default (solvane_audio_side) it fails when one of FILES includes a header the audio side must not
# see: a toolbox UI header (platform/toolbox/ui/), the editor toolkit, a plug-in's editor, a host
# adapter or the X11 presenter. With RULE=adapter (solvane_adapter) it fails when one of FILES
# includes a simulated host (platform/<format>/sim/). With -DFORBID=<regex> -DWHY=<reason> instead of
# BASE, it fails when one of FILES includes a header matching FORBID (resources/CMakeLists.txt:
# nothing under resources/ includes tools/).
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(DEFINED FORBID)
      if(header MATCHES "${FORBID}")
        message(FATAL_ERROR "${file}: includes \"${header}\"; ${WHY}")
      endif()
      continue()
    endif()
    set(bad "")
    if(RULE STREQUAL "adapter")
      if(header MATCHES "^platform/[^/]+/sim/")
        message(FATAL_ERROR "${file}: includes \"${header}\", a simulated host; ${TARGET} is a host adapter "
          "(or a deliverable) and may use only its format's library, never the host that loads it.")
      endif()
      continue()
    endif()
    if(header MATCHES "^platform/toolbox/ui/")
      set(bad "a graphics/UI toolbox header (solvane_toolbox_ui)")
    elseif(header MATCHES "^framework/editor/" OR header MATCHES "^plugins/[^/]+/editor/")
      set(bad "an editor header")
    elseif(header MATCHES "^hosts/" OR header MATCHES "^platform/x11/")
      set(bad "a host or presenter header")
    endif()
    if(bad)
      message(FATAL_ERROR "${file}: includes \"${header}\", ${bad}; ${TARGET} is audio-side and may use "
        "only the toolbox's base services (platform/toolbox/<Service>.h, never platform/toolbox/ui/), "
        "the core and other audio-side code.")
    endif()
  endforeach()
endforeach()
file(TOUCH "${STAMP}")
