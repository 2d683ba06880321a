# The native build has no resource section: the picture is compiled into a
# table of linked resources, which the platform layer's FindResourceA
# searches. A program links glorp_resources after the platform library.
set(embed_script ${PROJECT_SOURCE_DIR}/cmake/EmbedResource.cmake)
set(resource_table ${CMAKE_CURRENT_BINARY_DIR}/linked_resources.cpp)

# RT_RCDATA (10), identifier 106.
add_custom_command(
  OUTPUT ${resource_table}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${embedded_picture} -DOUTPUT=${resource_table}
          -DTYPE=10 -DID=106 -P ${embed_script}
  DEPENDS ${embedded_picture} ${embed_script}
  COMMENT "Embedding the picture as resource 106"
  VERBATIM)

add_library(glorp_resources STATIC ${resource_table})
target_link_libraries(glorp_resources PRIVATE glorp_common)
