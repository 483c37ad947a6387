# LiveKit's client library and C++ for its protobuf schema, both prepared by
# scripts/livekit/fetch_ffi.sh (./pello setup runs it and passes PELLO_LIVEKIT_DIR).
#
#   livekit_proto  static library of the generated code (include dir and libprotobuf PUBLIC)
#   livekit_ffi    the prebuilt liblivekit_ffi.so, IMPORTED
#   PELLO_LIVEKIT_LIB_DIR  the folder holding liblivekit_ffi.so

set(PELLO_LIVEKIT_DIR "" CACHE PATH "Output of scripts/livekit/fetch_ffi.sh (holds lib/ and gen/)")
if(NOT PELLO_LIVEKIT_DIR)
  message(FATAL_ERROR "PELLO_LIVEKIT_DIR is not set: run ./pello setup (or ./pello build), which "
                      "fetches LiveKit's client library and passes its location")
endif()
if(NOT EXISTS "${PELLO_LIVEKIT_DIR}/gen/ffi.pb.h" OR NOT EXISTS "${PELLO_LIVEKIT_DIR}/lib/liblivekit_ffi.so")
  message(FATAL_ERROR "PELLO_LIVEKIT_DIR=${PELLO_LIVEKIT_DIR} lacks gen/ffi.pb.h or lib/liblivekit_ffi.so: "
                      "run ./pello setup")
endif()
set(PELLO_LIVEKIT_LIB_DIR "${PELLO_LIVEKIT_DIR}/lib")

# The generated code must come from the protoc that matches these headers; fetch_ffi.sh uses the
# protoc on PATH, which Debian ships in lockstep with libprotobuf-dev.
find_package(Protobuf 3.21 REQUIRED)

# About 14 MB of generated C++: its own target, so nothing else ever recompiles it. No debug info:
# nobody steps through generated accessors, and it would triple the archive.
file(GLOB _livekit_sources CONFIGURE_DEPENDS "${PELLO_LIVEKIT_DIR}/gen/*.pb.cc")
add_library(livekit_proto STATIC ${_livekit_sources})
target_include_directories(livekit_proto SYSTEM PUBLIC "${PELLO_LIVEKIT_DIR}/gen")
target_link_libraries(livekit_proto PUBLIC protobuf::libprotobuf)
target_compile_options(livekit_proto PRIVATE -g0 -w)
set_target_properties(livekit_proto PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

# The library has no SONAME: without IMPORTED_NO_SONAME the linker would record its absolute path
# in DT_NEEDED; with it, DT_NEEDED is liblivekit_ffi.so and the run path finds it.
add_library(livekit_ffi SHARED IMPORTED GLOBAL)
set_target_properties(livekit_ffi PROPERTIES
  IMPORTED_LOCATION "${PELLO_LIVEKIT_LIB_DIR}/liblivekit_ffi.so"
  IMPORTED_NO_SONAME TRUE)
# Binaries in the build tree (the app, tests) load it straight from the cache: CMake puts the
# folder of an imported library into their build run path.

# Installed, it is private to Pello: lib/pello/ beside the app's bin/ (not the multiarch folder, which is
# for libraries others link), found through the run path relative to the executable.
install(FILES "${PELLO_LIVEKIT_LIB_DIR}/liblivekit_ffi.so" DESTINATION lib/pello)
install(FILES "${PELLO_LIVEKIT_LIB_DIR}/LICENSE.md" DESTINATION lib/pello RENAME LICENSE-livekit_ffi.md)
# Only this folder: the program installs no other library of its own to look for beside it.
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib/pello")
