# Compiler settings shared by every target of the project.
function(tessaly_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TESSALY_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# Sixteen files of a target compile as one, so the headers are parsed, and the inline code they bring compiled, once
# per batch rather than once per file: most of a cold build's time (sixteen cost three quarters of two batches of
# eight). A name two files of one target define at file scope then clashes: give it one home.
# GCC takes a coroutine frame holding a type of a batched file's unnamed namespace for a header's type leaking out.
function(tessaly_unity_batches target)
  if(TESSALY_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# -Og compiles the sanitized code in two thirds of -O1's time and runs it about as fast.
if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -Og -g1 -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# One layer of the application: every .cpp below src/<folder> becomes part of an OBJECT library that the
# shared library `app` is composed of. Globbing keeps adding a file a one-file change.
function(tessaly_layer name folder)
  cmake_parse_arguments(LAYER "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
  list(FILTER sources EXCLUDE REGEX "/windows/")
  add_library(${name} OBJECT ${sources})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${LAYER_LINKS})
  target_compile_definitions(${name} PRIVATE TESSALY_APP_LIBRARY)
  tessaly_compile_options(${name})
  tessaly_unity_batches(${name})
endfunction()
