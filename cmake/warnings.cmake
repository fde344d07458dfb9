# Per-target warning flags, plus sanitizer instrumentation when STAGEVIEW_SANITIZE is set
# (for example "address,undefined" or "thread") and coverage hooks for the fuzz build.
function(stageview_warnings target)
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
