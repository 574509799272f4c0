# Helpers shared by every folder's CMakeLists.txt.

# solvane_library(NAME <target> [LIBS <targets...>] [SOURCES <files...>])
# A static library of one folder. Without SOURCES it takes every .cpp in the folder
# (not below it), so new files need no edit here.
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
endfunction()

# libFuzzer targets are built when the compiler is clang. SOLVANE_FUZZ makes a build for them: every
# library is compiled with the fuzzer's coverage and ASan+UBSan (scripts/test configures one with clang
# and builds only the fuzz targets).
option(SOLVANE_FUZZ "Instrument everything for the libFuzzer targets (clang only)" OFF)
if(SOLVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    message(FATAL_ERROR "SOLVANE_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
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

# solvane_tests(LABEL <label> LIBS <targets...> [SOURCES <files>])
# Every *_test.cpp in the calling folder becomes one GoogleTest executable and one CTest test,
# labelled LABEL. The test runs in the build tree with SOLVANE_SOURCE_DIR and SOLVANE_BINARY_DIR set.
function(solvane_tests)
  cmake_parse_arguments(A "" "LABEL" "LIBS;SOURCES;EXTRA_LABELS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(stem ${src} NAME_WE)
    set(exe "${prefix}_${stem}")
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_definitions(${exe} PRIVATE
      SOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SOLVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES LABELS "${A_LABEL};${A_EXTRA_LABELS}"
      ENVIRONMENT "SOLVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};SOLVANE_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

# solvane_painter(NAME <program> SOURCES <painter sources...>)
# A painter program (tools/paint): the pictures the sources define with SOLVANE_PICTURE, written as
# <id>.png into the folder given on its command line.
function(solvane_painter)
  cmake_parse_arguments(A "" "NAME" "SOURCES" ${ARGN})
  add_executable(${A_NAME} ${PROJECT_SOURCE_DIR}/tools/paint/PaintMain.cpp ${A_SOURCES})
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
#                [RESOURCES <text files...>] [PICTURES <painter programs...>])
# A loadable deliverable: build/bundles/<name>/<name>.so plus build/bundles/<name>/Resources/.
# RESOURCES are layout resources as text (tools/rescomp format), compiled together into
# Resources/<name>.rsrc, the bundle's resource map.
# Only the format's entry points (EXPORTS) are visible; everything else binds inside the module
# (-Bsymbolic and a version script), so two deliverables in one process share no object or global.
# The bundle's identifier, its folder name, is compiled into the module as kSolvaneBundleIdentifier.
# Each PICTURES painter (solvane_painter) paints its pictures into the bundle's Resources/.
# Every bundle carries the shared art (resources/shared): its pictures are painted first, so a plug-in's
# picture of the same ID replaces the shared one, and its layouts (the layout alert 7001) are compiled
# as a base that the plug-in's own resources may replace.
function(solvane_bundle)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS;EXPORTS;RESOURCES;PICTURES" ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/bundles/${A_NAME})
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_identity.cpp)
  file(WRITE ${identity}
    "// Generated: the identifier of this deliverable's bundle.\n"
    "extern \"C\" __attribute__((visibility(\"hidden\"))) const char kSolvaneBundleIdentifier[] = \"${A_NAME}\";\n")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.map)
  list(JOIN A_EXPORTS ";\n    " exported)
  if(A_EXPORTS)
    file(WRITE ${script} "{\n  global:\n    ${exported};\n  local: *;\n};\n")
  else()
    file(WRITE ${script} "{\n  local: *;\n};\n")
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
  file(MAKE_DIRECTORY ${dir}/Resources)
  solvane_paint_pictures(TARGET ${A_NAME}_paint_shared PAINTER paint_shared FOLDER ${dir}/Resources)
  add_dependencies(${A_NAME} ${A_NAME}_paint_shared)
  foreach(painter IN LISTS A_PICTURES)
    solvane_paint_pictures(TARGET ${A_NAME}_${painter} PAINTER ${painter} FOLDER ${dir}/Resources
      AFTER ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_paint_shared.stamp)
    add_dependencies(${A_NAME} ${A_NAME}_${painter})
  endforeach()
  if(A_RESOURCES)
    list(TRANSFORM A_RESOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    set(rsrc ${dir}/Resources/${A_NAME}.rsrc)
    set(shared_layouts ${PROJECT_SOURCE_DIR}/resources/shared/SharedLayouts.restext)
    add_custom_command(OUTPUT ${rsrc}
      COMMAND rescomp -o ${rsrc} --base ${shared_layouts} ${A_RESOURCES}
      DEPENDS rescomp ${shared_layouts} ${A_RESOURCES}
      COMMENT "Compiling the resources of ${A_NAME}" VERBATIM)
    add_custom_target(${A_NAME}_resources DEPENDS ${rsrc})
    add_dependencies(${A_NAME} ${A_NAME}_resources)
  endif()
endfunction()
