# ORVO_SANITIZE=ON builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer,
# every finding fatal. The tests of such a build run with the options below, so that a plain
# `ctest` in its build folder applies them.
option(ORVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ORVO_SANITIZE)
  set(ORVO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${ORVO_SANITIZER_FLAGS})
  add_link_options(${ORVO_SANITIZER_FLAGS})

  # ctest reads this file before it runs any test; the variables reach every test process.
  set(environment_file "${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake")
  file(WRITE "${environment_file}"
    "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:abort_on_error=0\")\n"
    "set(ENV{LSAN_OPTIONS} \"suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0\")\n"
    "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endif()
