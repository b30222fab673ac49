# nlohmann-json, header-only, from Debian's nlohmann-json3-dev: the one JSON
# of cfgtalvo and talvoinfo. Gives the target nlohmann_json::nlohmann_json.
#
# A cross build searches only the target's root, which holds no such
# package, and must not take the host's /usr/include as a whole (its C
# library's headers would stand in for the target's). So the package's own
# folder alone is copied into the build tree and named from there; the
# headers are plain C++ and need nothing of the host's.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.10 REQUIRED)
  return()
endif()

find_path(TALVO_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TALVO_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found under /usr/include: apt-get install nlohmann-json3-dev")
endif()
set(talvo_json_headers ${CMAKE_BINARY_DIR}/nlohmann-json/include)
file(REMOVE_RECURSE ${talvo_json_headers})
file(COPY ${TALVO_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${talvo_json_headers})
add_library(talvo_nlohmann_json INTERFACE)
target_include_directories(talvo_nlohmann_json SYSTEM INTERFACE ${talvo_json_headers})
add_library(nlohmann_json::nlohmann_json ALIAS talvo_nlohmann_json)
