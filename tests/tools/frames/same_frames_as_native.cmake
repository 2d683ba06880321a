# Renders the same frames with two builds of glorp-frames and compares them
# byte for byte: FRAMES (through EMULATOR when set) and NATIVE, each with the
# embedded picture and with the picture file PICTURE, into WORK.
#
#   cmake -DEMULATOR=qemu-aarch64 -DFRAMES=build-aarch64/glorp-frames
#         -DNATIVE=build/glorp-frames -DPICTURE=resources/picture.rix
#         -DWORK=/tmp/frames -P same_frames_as_native.cmake
foreach(variable FRAMES NATIVE PICTURE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "same_frames_as_native: ${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Every scroll row once: a frame each 10 ms for 4.8 s.
set(rows --time 0 --step 10 --count 480)
set(frame_bytes 307200)

function(render name command)
  execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "${name}: ${command} failed (${failed}): ${error}")
  endif()
endfunction()

foreach(picture embedded file)
  set(picture_option "")
  if(picture STREQUAL "file")
    set(picture_option --picture "${PICTURE}")
  endif()
  set(ours "${WORK}/${picture}-this.raw")
  set(theirs "${WORK}/${picture}-native.raw")
  render(${picture} "${NATIVE}" ${picture_option} ${rows} --out "${theirs}")
  if(EMULATOR)
    render(${picture} "${EMULATOR}" "${FRAMES}" ${picture_option} ${rows} --out "${ours}")
  else()
    render(${picture} "${FRAMES}" ${picture_option} ${rows} --out "${ours}")
  endif()
  # cmp names the first differing byte, counted from 1.
  execute_process(COMMAND cmp "${theirs}" "${ours}" RESULT_VARIABLE differ
                  OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(differ)
    string(REGEX MATCH "byte ([0-9]+)" found "${said}")
    if(found)
      math(EXPR frame "(${CMAKE_MATCH_1} - 1) / ${frame_bytes}")
      message(FATAL_ERROR "${picture} picture: the frame of scroll row ${frame} differs "
                          "from the native build's (${said})")
    endif()
    message(FATAL_ERROR "${picture} picture: the frames differ from the native build's: ${said}")
  endif()
  file(REMOVE "${ours}" "${theirs}")
  message(STATUS "${picture} picture: 480 frames equal to the native build's")
endforeach()
