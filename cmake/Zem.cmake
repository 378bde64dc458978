# Project helpers: sanitizers, tests, fuzz targets.

if(ZEM_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZEM_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# zem_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# One GoogleTest binary per folder; every case becomes one CTest test.
# Two labels choose what the sanitizer builds compile and run (nothing else
# is compiled there, see the top CMakeLists.txt):
#   tsan  threaded code: run under ThreadSanitizer and AddressSanitizer;
#   asan  single-threaded code that works on outside input or pictures
#         (bounds and lifetimes): run under AddressSanitizer only.
function(zem_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  foreach(label tsan asan)
    if(label IN_LIST T_LABELS)
      set_property(GLOBAL APPEND PROPERTY ZEM_${label}_TESTS ${T_NAME})
    endif()
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${ZEM_BIN_DIR}
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # List-valued properties (several labels, several environment variables) do
  # not survive gtest_discover_tests' own PROPERTIES: the lists get flattened
  # into the property list. They are set by a second file that CTest includes
  # after the discovered tests, over the list of test names it defines.
  set(_props ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${_props}
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${T_LABELS}\"\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_props})
endfunction()

# zem_fuzz(NAME name SOURCES a.cpp ... LIBS lib ...)
# libFuzzer targets, only with -DZEM_FUZZ=ON and clang.
function(zem_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEM_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZEM_FUZZ_TARGETS ${F_NAME})
endfunction()

if(ZEM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
