# pdv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [FIXTURES <fixtures...>] [ENV <K=V...>])
# A GoogleTest executable registered test by test with CTest. Tests get the
# shared reference folder, the test certificate folder and the private
# database server through their environment.
function(pdv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;FIXTURES;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pdv_test_support ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props ENVIRONMENT "PDV_SHARED_DIR=${PDV_SHARED_DIR};PDV_TEST_CERTS=${CMAKE_BINARY_DIR}/test-certs;${T_ENV}")
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
