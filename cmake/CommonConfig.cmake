# Compile settings shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_definitions(project_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor)
if(DESK_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
if(DESK_SANITIZE)
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# Fuzz targets: linked with libFuzzer's main; the code under test gets coverage
# instrumentation through DESK_FUZZ builds (see .ci/run).
if(DESK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(desk_add_fuzzer name)
  if(NOT DESK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY DESK_FUZZERS ${name})
endfunction()

# One test executable per area. GUI tests need DESK_GUI and get a QApplication;
# the others get a QCoreApplication. All run headless. ISOLATED tests send to
# 255.255.255.255: they run as one ctest test inside a network namespace of
# their own, where loopback is up and the default route leads to it, so the
# broadcast never leaves the machine.
if(DESK_TESTS)
  find_program(DESK_UNSHARE unshare)
  find_program(DESK_IP ip PATHS /usr/sbin /sbin)
endif()
function(desk_add_test name)
  if(NOT DESK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;ISOLATED" "" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND NOT DESK_GUI)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(main testsupport_gui_main)
  else()
    set(main testsupport_core_main)
  endif()
  target_link_libraries(${name} PRIVATE project_options ${T_LIBS} ${main} GTest::gtest GTest::gmock)
  # Tests that run a whole station (TestDesk or the station runtime) carry the
  # label "station": test-all.sh runs them a second time with the station's
  # database on the PostgreSQL test server (DESK_TESTDESK_ENGINE).
  set(labels "")
  foreach(lib desk_testdesk desk_station desk_station_ui)
    if(lib IN_LIST T_LIBS)
      set(labels station)
    endif()
  endforeach()
  if(T_ISOLATED)
    if(NOT DESK_UNSHARE OR NOT DESK_IP)
      message(FATAL_ERROR "${name} needs unshare (util-linux) and ip (iproute2)")
    endif()
    add_test(NAME ${name}
      COMMAND ${DESK_UNSHARE} -rn sh -c
        "${DESK_IP} link set lo up && ${DESK_IP} route add default dev lo && exec \"$0\""
        $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS "${labels}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS "${labels}")
  endif()
endfunction()

function(desk_add_benchmark name)
  if(NOT DESK_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${B_LIBS})
endfunction()
