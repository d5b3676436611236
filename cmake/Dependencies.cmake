# Every dependency comes from a Debian package (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(SDL2 CONFIG REQUIRED)
# SDL2_image's version file is broken in Debian 12: ask for no version.
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_package(OpenSSL REQUIRED)
find_package(pugixml CONFIG REQUIRED)
# The server's HTTP engine (Asio and Beast) is header-only.
find_package(Boost 1.74 REQUIRED)

# RapidJSON ships an include path but no target.
find_package(RapidJSON CONFIG REQUIRED)
add_library(gdt_rapidjson INTERFACE)
target_include_directories(gdt_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})
target_compile_definitions(gdt_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
# The packaged cpp-httplib is a compiled library whose compile definitions must match it.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# libstb already holds the implementations: never define the *_IMPLEMENTATION macros.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# Movies play inside the game window through libmpv's render API. Only the library and its own
# headers (<mpv/...> in the system include path): its pkg-config flags would put another Lua's
# headers before ours.
find_library(MPV_LIBRARY mpv REQUIRED)
find_path(MPV_INCLUDE_DIR mpv/render_gl.h REQUIRED)
add_library(gdt_mpv INTERFACE)
target_link_libraries(gdt_mpv INTERFACE ${MPV_LIBRARY})

if(GDT_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(GDT_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
