# pdv_add_test(<name> SOURCES <files...> [LIBS <targets...>] [FIXTURES <fixtures...>] [ENV <K=V...>]
#              [TIMEOUT <seconds>])
# A GoogleTest executable registered test by test with CTest. Tests find the
# shared reference folder and the test certificate folder through defaults
# compiled into the test support (the environment may override them), and
# the private database server through the environment scripts/test exports.
function(pdv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pdv_test_support ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The shared folder and the certificate folder are compiled into the test
  # support as defaults. Properties pass through the discovery script as one
  # flat list, where a list-valued ENVIRONMENT would swallow the properties
  # after it: so it comes last and holds one variable.
  set(props "")
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  # Each test's own limit, where a hang must fail fast.
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT "${T_TIMEOUT}")
  endif()
  list(LENGTH T_ENV n_env)
  if(n_env GREATER 1)
    message(FATAL_ERROR "pdv_add_test(${name}): ENV takes one variable")
  elseif(n_env EQUAL 1)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# pdv_embutir_recurso(<target> <file> <function>)
# Builds the bytes of <file> into <target> as the function
# `std::string_view pdv::<function>()`, regenerated when the file changes;
# the target registers them as a named resource (platform/recursos.h).
function(pdv_embutir_recurso target arquivo funcao)
  set(saida "${CMAKE_CURRENT_BINARY_DIR}/${funcao}.cpp")
  add_custom_command(
    OUTPUT "${saida}"
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${arquivo} -DSAIDA=${saida} -DFUNCAO=${funcao}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbutirRecurso.cmake"
    DEPENDS "${arquivo}" "${PROJECT_SOURCE_DIR}/cmake/EmbutirRecurso.cmake"
    COMMENT "Embedding ${arquivo}"
    VERBATIM)
  target_sources(${target} PRIVATE "${saida}")
endfunction()

# pdv_gravar_alvos(<file>)
# Writes every target of the build, one line each, for the include-layer
# check: name, type, source folder, sources and the names it links, the
# fields separated by tabs and the lists by ";". Called once all targets
# exist.
function(pdv_gravar_alvos arquivo)
  set(linhas "")
  set(pastas "${CMAKE_SOURCE_DIR}")
  while(pastas)
    list(POP_FRONT pastas pasta)
    get_property(subpastas DIRECTORY "${pasta}" PROPERTY SUBDIRECTORIES)
    list(APPEND pastas ${subpastas})
    get_property(alvos DIRECTORY "${pasta}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(alvo IN LISTS alvos)
      get_target_property(tipo ${alvo} TYPE)
      if(tipo STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(origem ${alvo} SOURCE_DIR)
      get_target_property(fontes ${alvo} SOURCES)
      get_target_property(ligacoes ${alvo} LINK_LIBRARIES)
      if(NOT fontes)
        set(fontes "")
      endif()
      if(NOT ligacoes)
        set(ligacoes "")
      endif()
      string(APPEND linhas "${alvo}\t${tipo}\t${origem}\t${fontes}\t${ligacoes}\n")
    endforeach()
  endwhile()
  file(WRITE "${arquivo}" "${linhas}")
endfunction()
