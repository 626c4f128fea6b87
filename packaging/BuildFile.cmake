# Makes one file of the packages at build time, reproducibly: the same sources give the
# same bytes whenever they are built.
#   cmake -DINPUT=... -DOUTPUT=... [-DSCDOC=... -DEPOCH=...] -P BuildFile.cmake
# With SCDOC, INPUT is a manual page's scdoc source, turned into roff dated EPOCH (seconds
# since 1970); either way OUTPUT is gzip -9n of the result (no name, no time stamp), as
# Debian wants its manual pages and changelogs.
cmake_minimum_required(VERSION 3.25)

set(plain "${INPUT}")
if(SCDOC)
  string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} ${SCDOC}
    INPUT_FILE "${INPUT}" OUTPUT_FILE "${plain}" ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR errors)
    file(REMOVE "${plain}")
    message(FATAL_ERROR "scdoc ${INPUT}: ${errors}")
  endif()
endif()

execute_process(COMMAND gzip -9n -c INPUT_FILE "${plain}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
