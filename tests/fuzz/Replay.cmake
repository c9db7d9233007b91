# One fuzz target's CI run: each of its kept seeds once, then RUNS inputs made from them with a
# fixed seed, so every run of the same code starts from the same inputs. What the run adds goes to
# a fresh folder that the next run does not read.
#   cmake -DTARGET=<fuzzer> -DSEEDS=<folder> -DSCRATCH=<folder> -DRUNS=<n> -P Replay.cmake
foreach(var TARGET SEEDS SCRATCH RUNS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Replay.cmake needs -D${var}=")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus ${SCRATCH}/artifacts)
# A fixed seed and run count; the time limit only stops an input that hangs, it judges no speed.
execute_process(
  COMMAND ${TARGET} -seed=1 -runs=${RUNS} -timeout=60 -rss_limit_mb=2048
          -artifact_prefix=${SCRATCH}/artifacts/ ${SCRATCH}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${result}); the input is in ${SCRATCH}/artifacts")
endif()
