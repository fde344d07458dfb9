# Qt targets: the project builds against Qt 5 or Qt 6 (STAGEVIEW_QT_MAJOR, 5 by default), so
# every CMakeLists names Qt's targets by their versionless names (Qt::Core, Qt::Gui,
# Qt::Network, ...), never Qt5::... or Qt6::..., and finds a further module with
#   find_package(Qt${STAGEVIEW_QT_MAJOR} REQUIRED COMPONENTS Network)
#
# The settings every target of the project gets: C++17, warnings, sanitizer instrumentation
# when STAGEVIEW_SANITIZE is set (for example "address,undefined" or "thread"), coverage
# hooks for the fuzz build, and the meta-object compiler for targets with Q_OBJECT sources.
#
# stageview_target_settings(<target> [AUTOMOC])
function(stageview_target_settings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "AUTOMOC" "" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "stageview_target_settings: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(arg_AUTOMOC)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(STAGEVIEW_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${STAGEVIEW_SANITIZE}
      -fno-omit-frame-pointer -fno-sanitize-recover=all)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE -fsanitize=${STAGEVIEW_SANITIZE})
    endif()
  endif()
  if(STAGEVIEW_BUILD_FUZZERS)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
