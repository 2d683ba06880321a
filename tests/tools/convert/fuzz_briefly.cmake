# Runs the conversion fuzzer for SECONDS from fresh seeds, with the image
# library's temporary files in a folder of the run's own, which must be
# empty at the end.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/corpus ${WORK}/tmp)
execute_process(COMMAND ${SEED_WRITER} ${WORK}/seeds RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the seeds were not written: ${written}")
endif()
set(ENV{MAGICK_TEMPORARY_PATH} ${WORK}/tmp)
set(ENV{TMPDIR} ${WORK}/tmp)
# The library keeps caches to the end of the process: not leaks of ours.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=4096
                        -timeout=30 -artifact_prefix=${WORK}/ ${WORK}/corpus ${WORK}/seeds
                RESULT_VARIABLE fuzzed ERROR_VARIABLE said)
string(REGEX MATCH "#[0-9]+[^\n]*DONE[^\n]*" done "${said}")
message(STATUS "fuzzed for ${SECONDS} s: ${done}")
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit status ${fuzzed}):\n${said}")
endif()
file(GLOB left ${WORK}/tmp/*)
if(left)
  message(FATAL_ERROR "temporary files left behind: ${left}")
endif()
