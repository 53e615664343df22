# Helpers shared by the project's CMake files.

# Adds every CMakeLists.txt-carrying subfolder of the current folder (in name order).
function(quorl_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The .cpp files of the given folders (relative to the project root).
function(quorl_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A GoogleTest program from the .cpp files of the current folder; every test becomes a CTest test.
#   quorl_test(NAME name LIBS lib... [SOURCES extra...])
function(quorl_test)
  cmake_parse_arguments(T "" "NAME" "LIBS;SOURCES" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${T_NAME} ${found} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform/include)
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES ENVIRONMENT "QUORL_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

# Compiles a resource script into the standard .res format and embeds it into `target`:
#   quorl_add_resources(target script.rc)
# The script is run through the C preprocessor with RC_INVOKED defined and with the project
# root and the platform headers on the include path; its text is UTF-8. The .res becomes a
# byte array in the section that the platform reads resources from (see qresources.h).
function(quorl_add_resources target script)
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(folder ${script} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.res)
  set(embedded ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_res.cpp)
  add_custom_command(OUTPUT ${res}
    COMMAND ${QUORL_WINDRES}
      --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED
      --preprocessor-arg=-I${folder} --preprocessor-arg=-I${PROJECT_SOURCE_DIR}
      --preprocessor-arg=-I${PROJECT_SOURCE_DIR}/platform/include
      --preprocessor-arg=-MD --preprocessor-arg=-MF --preprocessor-arg=${res}.d
      --preprocessor-arg=-MT --preprocessor-arg=${res}
      -c 65001 -J rc -O res -i ${script} -o ${res}
    DEPENDS ${script}
    DEPFILE ${res}.d
    COMMENT "Compiling resources ${name}.rc"
    VERBATIM)
  add_custom_command(OUTPUT ${embedded}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${res} -DOUTPUT=${embedded} -P ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
    DEPENDS ${res} ${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake
    COMMENT "Embedding ${name}.res"
    VERBATIM)
  target_sources(${target} PRIVATE ${embedded})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
endfunction()
