# JSON through nlohmann-json (Debian's nlohmann-json3-dev, header-only), as
# the target kvaro_json. The cross builds for Windows take the same headers,
# and only them: a folder of the build tree that holds nothing but a link to
# them, so that no other header of the build machine comes in.
add_library(kvaro_json INTERFACE)
if(WIN32)
  find_path(KVARO_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  set(json_include ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_include})
  if(NOT EXISTS ${json_include}/nlohmann)
    file(CREATE_LINK ${KVARO_NLOHMANN_JSON}/nlohmann ${json_include}/nlohmann SYMBOLIC)
  endif()
  target_include_directories(kvaro_json SYSTEM INTERFACE ${json_include})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(kvaro_json INTERFACE nlohmann_json::nlohmann_json)
endif()
