# check_picture(path): stops the configuration with a clear message unless
# path holds a picture in the layout the programs embed: "RIX3", then 256 by
# 256, 66,314 bytes in all.
function(check_picture path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "GLORP_PICTURE: '${path}' is not a file")
  endif()
  file(SIZE "${path}" size)
  if(NOT size EQUAL 66314)
    message(FATAL_ERROR "GLORP_PICTURE: '${path}' has ${size} bytes; a picture has 66314 "
                        "(glorp-picture IN OUT.rix makes one from an image)")
  endif()
  file(READ "${path}" header LIMIT 8 HEX)
  # "RIX3", width 256 and height 256, both little-endian.
  if(NOT header STREQUAL "5249583300010001")
    message(FATAL_ERROR "GLORP_PICTURE: '${path}' is not a 256x256 RIX3 picture")
  endif()
endfunction()
