# A program built for Windows carries version information, and with UTF8 a
# manifest that makes UTF-8 the code page of its arguments, file names and
# console (the tools; not the host emulator, whose code page the plug-in
# inside it uses as the host logger's).
#   kvaro_tool_resources(TARGET DESCRIPTION [UTF8])
function(kvaro_tool_resources target description)
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  set(KVARO_TOOL ${target})
  set(KVARO_TOOL_DESCRIPTION "${description}")
  if("UTF8" IN_LIST ARGN)
    set(KVARO_MANIFEST "1 24 \"${PROJECT_SOURCE_DIR}/tools/program/utf8.manifest\"")
  else()
    set(KVARO_MANIFEST "")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/tools/program/tool.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
