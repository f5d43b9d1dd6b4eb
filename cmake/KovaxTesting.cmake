# GoogleTest from the Debian source package, built with the build's own compiler
# (the cross compiler for win32, the sanitizers for asan).
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

if(WIN32)
  # One Wine prefix for the run, then the engine registered in it as an installer would.
  add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh --boot)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
endif()

# kovax_add_gtest(name SOURCES ... [LIBS ...] [TIMEOUT s] [FIXTURE f] [RESOURCE_LOCK r])
# FIXTURE is the one CTest fixture the tests need under Wine (default engine_registered,
# whose setup chains to wine_prefix; tests that need no engine give wine_prefix).
# RESOURCE_LOCK: tests that change a shared resource (the engine's registry keys) take it.
function(kovax_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;FIXTURE;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  set(T_EXTRA_PROPERTIES)
  if(T_RESOURCE_LOCK)
    set(T_EXTRA_PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_FIXTURE)
    set(T_FIXTURE engine_registered)
  endif()
  add_executable(${name} ${T_SOURCES})
  kovax_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(WIN32)
    target_link_libraries(${name} PRIVATE ole32 oleaut32 uuid advapi32)
    # Tests are listed when ctest runs, so building needs no Wine.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 90
                         PROPERTIES FIXTURES_REQUIRED ${T_FIXTURE} TIMEOUT ${T_TIMEOUT} LABELS ${name} ${T_EXTRA_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${name} ${T_EXTRA_PROPERTIES})
  endif()
endfunction()
