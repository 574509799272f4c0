# Helpers shared by every folder's CMakeLists.txt.

# solvane_library(NAME <target> [LIBS <targets...>] [SOURCES <files...>])
# A static library of one folder. Without SOURCES it takes every .cpp in the folder
# (not below it), so new files need no edit here.
#
# A library in framework/core or in a plug-in's dsp/ or files/ folder is audio-side
# (solvane_audio_side below) without asking; a library in hosts/ is a host adapter (solvane_adapter);
# a library made of sources under a platform format's sim/ folder is a simulated host, which no
# adapter or deliverable may link.
function(solvane_library)
  cmake_parse_arguments(A "" "NAME" "LIBS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^framework/core$" OR rel MATCHES "^plugins/[^/]+/(dsp|files)$")
    solvane_audio_side(${A_NAME})
  endif()
  if(rel MATCHES "^hosts/")
    solvane_adapter(${A_NAME})
  endif()
  foreach(src IN LISTS A_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
    file(RELATIVE_PATH src_rel ${PROJECT_SOURCE_DIR} ${abs})
    if(src_rel MATCHES "^platform/[^/]+/sim/")
      set_property(GLOBAL APPEND PROPERTY SOLVANE_SIMULATED_HOST_TARGETS ${A_NAME})
      break()
    endif()
  endforeach()
endfunction()

# solvane_adapter(<target>)
# Marks a host adapter (or a deliverable made from one): it uses its format's library under platform/,
# never the simulated host under platform/<format>/sim/ that loads it in tests and tools. Both halves are
# build errors:
#  - includes: at build time, every source of the target and every .cpp and .h below its folder is
#    checked; including a header under platform/<format>/sim/ stops the build (cmake/CheckLayering.cmake);
#  - links: at the end of configuration, a target that reaches a simulated host's library (one made of
#    sources under platform/<format>/sim/) through its libraries stops configuration.
function(solvane_adapter target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE abs)
    list(APPEND files ${abs})
  endforeach()
  file(GLOB_RECURSE below CONFIGURE_DEPENDS ${source_dir}/*.cpp ${source_dir}/*.h)
  list(APPEND files ${below})
  list(REMOVE_DUPLICATES files)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.adapter-layering)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} "-DFILES=${files}" -DRULE=adapter -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking that ${target} includes no simulated host" VERBATIM)
  add_custom_target(${target}_adapter_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_adapter_layering)
  set_property(GLOBAL APPEND PROPERTY SOLVANE_ADAPTER_TARGETS ${target})
endfunction()

# solvane_audio_side(<target>)
# Marks a library as audio-side: what it is made of may run on the audio thread or next to it, so it
# uses only the toolbox's base services (solvane_toolbox_base), never graphics, windows or an editor.
# Both halves of that are build errors:
#  - includes: at build time, every source of the target and every header in its folders is checked;
#    including a graphics/UI toolbox header (platform/toolbox/ui/), an editor header, a host adapter or
#    the X11 presenter stops the build (cmake/CheckLayering.cmake);
#  - links: at the end of configuration, a target that reaches solvane_toolbox_ui, korrin_editor, a
#    plug-in's editor library, FreeType, libpng or libjpeg through its libraries stops configuration.
function(solvane_audio_side target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  set(dirs "")
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE abs)
    list(APPEND files ${abs})
    cmake_path(GET abs PARENT_PATH dir)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND files ${headers})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} "-DFILES=${files}" -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking that ${target} includes no graphics or editor header" VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)
  set_property(GLOBAL APPEND PROPERTY SOLVANE_AUDIO_SIDE_TARGETS ${target})
endfunction()

# _solvane_link_closure(<out> <targets...>): in <out>, the targets and everything they link, directly or
# through their libraries (as far as it is known when called).
function(_solvane_link_closure out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(TARGET ${t})
      get_target_property(libs ${t} LINK_LIBRARIES)
      get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
      foreach(l IN LISTS libs ilibs)
        if(l AND NOT l MATCHES "NOTFOUND$" AND NOT l MATCHES "^\\$<")
          list(APPEND todo ${l})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The link half of solvane_audio_side, run once every folder has been added.
function(solvane_check_audio_side_links)
  get_property(targets GLOBAL PROPERTY SOLVANE_AUDIO_SIDE_TARGETS)
  foreach(target IN LISTS targets)
    _solvane_link_closure(linked ${target})
    foreach(t IN LISTS linked)
      if(t MATCHES "^(solvane_toolbox_ui|solvane_toolbox|korrin_editor|[a-z]+_editor|Freetype::Freetype|PNG::PNG|JPEG::JPEG)$")
        message(FATAL_ERROR "${target} is audio-side but links ${t}: the audio side links only "
          "solvane_toolbox_base, the core and other audio-side libraries.")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL solvane_check_audio_side_links)

# The link half of solvane_adapter, run once every folder has been added.
function(solvane_check_adapter_links)
  get_property(targets GLOBAL PROPERTY SOLVANE_ADAPTER_TARGETS)
  get_property(simulated GLOBAL PROPERTY SOLVANE_SIMULATED_HOST_TARGETS)
  foreach(target IN LISTS targets)
    _solvane_link_closure(linked ${target})
    foreach(t IN LISTS linked)
      if(t IN_LIST simulated)
        message(FATAL_ERROR "${target} is a host adapter (or a deliverable) but links ${t}, a simulated host: "
          "an adapter links its format's library (platform/<format>/), never what is under its sim/ folder.")
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL solvane_check_adapter_links)

# libFuzzer targets are built when the compiler is clang. SOLVANE_FUZZ makes a build for them: every
# library is compiled with the fuzzer's coverage and ASan+UBSan (scripts/test configures one with clang
# and warnings as errors, builds everything in it and runs only the fuzz targets).
option(SOLVANE_FUZZ "Instrument everything for the libFuzzer targets (clang only)" OFF)
if(SOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    message(FATAL_ERROR "SOLVANE_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# solvane_fuzzer(NAME <target> SOURCES <files> LIBS <targets> [CORPUS <seed folder>] [RUNS <n>])
# A libFuzzer target (clang only) and a CTest test labelled "fuzz" that runs it briefly from the seeds
# with a fixed random seed (RUNS inputs, 20000 by default). New inputs it finds go to a folder in the
# build tree, never into the source tree.
function(solvane_fuzzer)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_RUNS)
    set(A_RUNS 20000)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  if(NOT SOLVANE_FUZZ)
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}-found)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${A_NAME} COMMAND ${A_NAME} -seed=1 -runs=${A_RUNS} -max_total_time=120 ${work} ${A_CORPUS})
  set_tests_properties(${A_NAME} PROPERTIES LABELS fuzz)
endfunction()

# solvane_test(NAME <executable> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#              [INCLUDES <dirs...>] [DEFINITIONS <definitions...>] [DEPENDS <targets...>])
# One GoogleTest executable and its CTest test: the sources with GoogleTest's main, the project root and
# the calling folder on the include path, SOLVANE_SOURCE_DIR and SOLVANE_BINARY_DIR defined and set in
# its environment. DEPENDS are targets it needs built first (the deliverables it loads, for instance).
function(solvane_test)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;LABELS;INCLUDES;DEFINITIONS;DEPENDS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${A_NAME} PRIVATE
    SOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SOLVANE_BINARY_DIR="${PROJECT_BINARY_DIR}" ${A_DEFINITIONS})
  if(A_DEPENDS)
    add_dependencies(${A_NAME} ${A_DEPENDS})
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}"
    ENVIRONMENT "SOLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};SOLVANE_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# solvane_tests(LABEL <label> LIBS <targets...> [SOURCES <files>] [EXTRA_LABELS <labels...>])
# Every *_test.cpp in the calling folder (or each of SOURCES) becomes one solvane_test, named after the
# folder and the file, labelled LABEL and EXTRA_LABELS.
function(solvane_tests)
  cmake_parse_arguments(A "" "LABEL" "LIBS;SOURCES;EXTRA_LABELS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(stem ${src} NAME_WE)
    solvane_test(NAME "${prefix}_${stem}" SOURCES ${src} LIBS ${A_LIBS} LABELS ${A_LABEL} ${A_EXTRA_LABELS})
  endforeach()
endfunction()

# solvane_painter(NAME <program> SOURCES <painter sources...>)
# A painter program (resources/paint): the pictures the sources define with SOLVANE_PICTURE, written as
# <id>.png into the folder given on its command line.
function(solvane_painter)
  cmake_parse_arguments(A "" "NAME" "SOURCES" ${ARGN})
  add_executable(${A_NAME} ${PROJECT_SOURCE_DIR}/resources/paint/PaintMain.cpp ${A_SOURCES})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE solvane_paint)
endfunction()

# solvane_paint_pictures(TARGET <name> PAINTER <program> FOLDER <dir> [AFTER <stamps...>])
# Runs the painter at build time (again whenever it is rebuilt), writing its pictures into FOLDER; with
# AFTER, only once those paintings (stamp files) are done, so that its pictures replace theirs.
function(solvane_paint_pictures)
  cmake_parse_arguments(A "" "TARGET;PAINTER;FOLDER" "AFTER" ${ARGN})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${A_TARGET}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${A_PAINTER} ${A_FOLDER}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${A_PAINTER} ${A_AFTER}
    COMMENT "Painting ${A_PAINTER} into ${A_FOLDER}")
  add_custom_target(${A_TARGET} ALL DEPENDS ${stamp})
endfunction()

# solvane_bundle(NAME <deliverable> SOURCES <files> LIBS <targets> EXPORTS <symbols...>
#                [RESOURCES <text files...>] [PICTURES <painter programs...>]
#                [FORMAT <format> [PLUGIN <plugin>] [DIGIDESIGN] [EDITOR_LINK]])
# A loadable deliverable: build/bundles/<name>/<name>.so plus build/bundles/<name>/Resources/.
# RESOURCES are layout resources as text (tools/rescomp format), compiled together into
# Resources/<name>.rsrc, the bundle's resource map.
# Only the format's entry points (EXPORTS) are visible; everything else binds inside the module
# (-Bsymbolic and a version script), so two deliverables in one process share no object or global.
# The bundle's identifier, its folder name, is compiled into the module as kSolvaneBundleIdentifier
# and registered with the toolbox's bundle look-up (SolvaneSetOwnBundleIdentifier) when the module
# loads. Each PICTURES painter (solvane_painter) paints its pictures into the bundle's Resources/.
# Every bundle carries the shared art (resources/shared): its pictures are painted first, so a plug-in's
# picture of the same ID replaces the shared one, and its layouts (the layout alert 7001) are compiled
# as a base that the plug-in's own resources may replace.
# A bundle in a host format (FORMAT: the format's name, "vst", "au", "mas", "rtas") carries the
# deliverable facts (KorrinDeliverable.h), registered with the core when the module loads: its NAME
# as identifier, PLUGIN (NAME when not given), the format, and DIGIDESIGN for a build for Digidesign
# hosts; such a bundle links the core. EDITOR_LINK also installs the editor's link with the core at
# load (framework/editor/EditorLink.h). A test fixture in a host format gives FORMAT, so it runs in its
# host exactly as a real deliverable of that format does.
# A plug-in in a host format is made with solvane_deliverable below, which calls this.
function(solvane_bundle)
  cmake_parse_arguments(A "DIGIDESIGN;EDITOR_LINK" "NAME;FORMAT;PLUGIN"
    "SOURCES;LIBS;EXPORTS;RESOURCES;PICTURES" ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/bundles/${A_NAME})
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_identity.cpp)
  file(CONFIGURE OUTPUT ${identity} @ONLY CONTENT
"// Generated by solvane_bundle: the identifier of this deliverable's bundle.
#include \"platform/toolbox/CoreFoundation.h\"

extern \"C\" __attribute__((visibility(\"hidden\"))) const char kSolvaneBundleIdentifier[] = \"@A_NAME@\";

namespace
{
const bool gIdentifierRegistered = (SolvaneSetOwnBundleIdentifier(kSolvaneBundleIdentifier), true);
}
")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.map)
  list(JOIN A_EXPORTS ";\n    " exported)
  if(A_EXPORTS)
    file(WRITE ${script} "{\n  global:\n    ${exported};\n  local: *;\n};\n")
  else()
    file(WRITE ${script} "{\n  local: *;\n};\n")
  endif()
  if(A_FORMAT)
    set(name ${A_NAME})
    set(format ${A_FORMAT})
    set(plugin ${A_NAME})
    if(A_PLUGIN)
      set(plugin ${A_PLUGIN})
    endif()
    set(digidesign false)
    if(A_DIGIDESIGN)
      set(digidesign true)
    endif()
    set(editor_include "")
    set(editor_install "")
    if(A_EDITOR_LINK)
      set(editor_include "#include \"framework/editor/EditorLink.h\"\n")
      set(editor_install "const bool gEditorLinked = (InstallKorrinEditorLink(), true);\n")
    endif()
    set(facts ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_deliverable.cpp)
    file(CONFIGURE OUTPUT ${facts} @ONLY CONTENT
"// Generated by solvane_bundle: what the build says about this deliverable.
#include \"framework/core/KorrinDeliverable.h\"
@editor_include@
namespace
{
const KorrinDeliverableFacts kFacts{\"@name@\", \"@plugin@\", \"@format@\", @digidesign@};
const bool gFactsRegistered = (SetKorrinDeliverable(&kFacts), true);
@editor_install@} // namespace
")
    list(APPEND A_SOURCES ${facts})
  endif()
  add_library(${A_NAME} MODULE ${A_SOURCES} ${identity})
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  target_link_options(${A_NAME} PRIVATE -Wl,--version-script=${script} -Wl,-Bsymbolic)
  # clang leaves the sanitizer and coverage runtimes out of shared objects (the executable that loads
  # the module carries them), so an instrumented clang build cannot ask for every symbol resolved here.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES Clang AND (SOLVANE_FUZZ OR SOLVANE_SANITIZE OR SOLVANE_TSAN)))
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${A_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${A_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${dir} LINK_DEPENDS ${script})
  solvane_resources_folder(NAME ${A_NAME} FOLDER ${dir}/Resources RESOURCES ${A_RESOURCES}
    PICTURES ${A_PICTURES} TARGETS made)
  add_dependencies(${A_NAME} ${made})
endfunction()

# solvane_resources_folder(NAME <name> FOLDER <dir> [RESOURCES <text files...>] [PICTURES <painters...>]
#                          TARGETS <variable>)
# A Resources folder made as a bundle's is: the shared art painted first (target <name>_paint_shared),
# then each painter's pictures over it (<name>_<painter>), then every picture no painter paints now
# removed (<name>_prune_pictures: a folder built in place carries no stale art), and the RESOURCES
# compiled over the shared layouts into <dir>/<name>.rsrc (<name>_resources). The targets, in that
# order, go into <variable>.
function(solvane_resources_folder)
  cmake_parse_arguments(A "" "NAME;FOLDER;TARGETS" "RESOURCES;PICTURES" ${ARGN})
  file(MAKE_DIRECTORY ${A_FOLDER})
  solvane_paint_pictures(TARGET ${A_NAME}_paint_shared PAINTER paint_shared FOLDER ${A_FOLDER})
  set(made ${A_NAME}_paint_shared)
  foreach(painter IN LISTS A_PICTURES)
    solvane_paint_pictures(TARGET ${A_NAME}_${painter} PAINTER ${painter} FOLDER ${A_FOLDER}
      AFTER ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_paint_shared.stamp)
    list(APPEND made ${A_NAME}_${painter})
  endforeach()
  # Then whatever an earlier build painted and no painter paints now goes.
  set(stamps "")
  set(painters "$<TARGET_FILE:paint_shared>")
  foreach(target IN LISTS made)
    list(APPEND stamps ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  endforeach()
  foreach(painter IN LISTS A_PICTURES)
    string(APPEND painters "|$<TARGET_FILE:${painter}>")
  endforeach()
  set(pruned ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_prune_pictures.stamp)
  add_custom_command(OUTPUT ${pruned}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${A_FOLDER} "-DPAINTERS=${painters}"
            -P ${PROJECT_SOURCE_DIR}/cmake/PrunePictures.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${pruned}
    DEPENDS ${stamps} ${PROJECT_SOURCE_DIR}/cmake/PrunePictures.cmake
    COMMENT "Removing pictures no painter paints from ${A_FOLDER}" VERBATIM)
  add_custom_target(${A_NAME}_prune_pictures ALL DEPENDS ${pruned})
  list(APPEND made ${A_NAME}_prune_pictures)
  if(A_RESOURCES)
    list(TRANSFORM A_RESOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    set(rsrc ${A_FOLDER}/${A_NAME}.rsrc)
    set(shared_layouts ${PROJECT_SOURCE_DIR}/resources/shared/SharedLayouts.restext)
    add_custom_command(OUTPUT ${rsrc}
      COMMAND rescomp -o ${rsrc} --base ${shared_layouts} ${A_RESOURCES}
      DEPENDS rescomp ${shared_layouts} ${A_RESOURCES}
      COMMENT "Compiling the resources of ${A_NAME}" VERBATIM)
    add_custom_target(${A_NAME}_resources DEPENDS ${rsrc})
    list(APPEND made ${A_NAME}_resources)
  endif()
  set(${A_TARGETS} ${made} PARENT_SCOPE)
endfunction()

# _solvane_links_to(<out> <wanted> <targets...>): TRUE in <out> when one of the targets links <wanted>,
# directly or through their libraries (as far as they are known when called).
function(_solvane_links_to out wanted)
  _solvane_link_closure(linked ${ARGN})
  if(wanted IN_LIST linked)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# solvane_deliverable(<plugin> <format>)
# Makes the deliverable <plugin>-<format> (for instance quintavel-vst): a solvane_bundle at
# build/bundles/<plugin>-<format>/ linked from the plug-in's libraries and the format's adapter. Call it
# from the format folder's CMakeLists.txt, after setting the format's variables, once per plug-in whose
# dsp library exists:
#     foreach(plugin drennic quintavel verrimond)
#       if(TARGET ${plugin}_dsp)
#         solvane_deliverable(${plugin} rtas)
#       endif()
#     endforeach()
#
# A plug-in folder (plugins/<plugin>/, added before hosts/) provides (PLUGIN is the name upper-cased):
#   <plugin>_dsp         required. The static library of the description, parameters, process and
#                        everything Process calls; it defines CreatePlugInDescription().
#   <plugin>_editor      required. The library of its editor (controls, menus, control factory).
#   <PLUGIN>_RESOURCES   optional CACHE INTERNAL variable: its layout resources as text (absolute paths,
#                        tools/rescomp), compiled over the shared layouts into Resources/<name>.rsrc.
#   <PLUGIN>_PICTURES    optional CACHE INTERNAL variable: its painter programs (solvane_painter target
#                        names, defined under resources/<plugin>/), painted into Resources/ after the
#                        shared art every bundle carries.
#
# A format folder (hosts/<format>/) provides, as CACHE INTERNAL variables (FORMAT upper-cased):
#   SOLVANE_<FORMAT>_ENTRY       required. The sources compiled into each deliverable of the format: its
#                                exported entry points (an entry in a static library would never be linked).
#   SOLVANE_<FORMAT>_EXPORTS     required. The symbols the module exports (version-script patterns).
#   SOLVANE_<FORMAT>_ADAPTER     required. The adapter's static library (host object, dispatch, render...),
#                                with the platform layer it needs among its own libraries.
#   SOLVANE_<FORMAT>_DIGIDESIGN  ON for a build for Digidesign hosts (RTAS/AS); OFF or unset otherwise.
#
# The per-deliverable facts (bundle identifier, plug-in, format, Digidesign build) are given by the
# build (solvane_bundle's FORMAT): a generated source registers them with the core when the module loads (KorrinDeliverable.h),
# so code reads GetKorrinDeliverable() instead of relying on which object files happen to be linked.
# When the deliverable links the editor library (korrin_editor, through the adapter or the plug-in's
# editor), the same source installs the editor's link with the core (framework/editor/EditorLink.h)
# before any host call, so the first description already finds the knob pictures' loader.
function(solvane_deliverable plugin format)
  string(TOUPPER ${format} FMT)
  string(TOUPPER ${plugin} PLUGIN)
  set(name ${plugin}-${format})
  foreach(var ENTRY EXPORTS ADAPTER)
    if(NOT DEFINED SOLVANE_${FMT}_${var})
      message(FATAL_ERROR "solvane_deliverable(${plugin} ${format}): hosts/${format} must set SOLVANE_${FMT}_${var}")
    endif()
  endforeach()
  foreach(lib dsp editor)
    if(NOT TARGET ${plugin}_${lib})
      message(FATAL_ERROR "solvane_deliverable(${plugin} ${format}): no library ${plugin}_${lib}")
    endif()
  endforeach()
  set(libs ${SOLVANE_${FMT}_ADAPTER} ${plugin}_dsp ${plugin}_editor)
  set(digidesign "")
  if(SOLVANE_${FMT}_DIGIDESIGN)
    set(digidesign DIGIDESIGN)
  endif()
  _solvane_links_to(with_editor korrin_editor ${libs})
  set(editor_link "")
  if(with_editor)
    set(editor_link EDITOR_LINK)
  endif()
  solvane_bundle(NAME ${name} SOURCES ${SOLVANE_${FMT}_ENTRY} LIBS ${libs} EXPORTS ${SOLVANE_${FMT}_EXPORTS}
    RESOURCES ${${PLUGIN}_RESOURCES} PICTURES ${${PLUGIN}_PICTURES}
    FORMAT ${format} PLUGIN ${plugin} ${digidesign} ${editor_link})
  solvane_adapter(${name})
endfunction()
