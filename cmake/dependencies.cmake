# Every dependency is a Debian package installed by scripts/setup.
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(glm REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
# Debian builds cpp-httplib as a library; its pkg-config file carries the feature macros that must
# match that build.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(lumo_deps INTERFACE)
target_link_libraries(lumo_deps INTERFACE nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt glm::glm Threads::Threads SQLite::SQLite3 OpenSSL::Crypto CURL::libcurl)
target_compile_definitions(lumo_deps INTERFACE GLM_ENABLE_EXPERIMENTAL SPDLOG_FMT_EXTERNAL)

# Audio: SDL for the sound card, libmpg123 for MP3, kissfft for spectra.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
target_link_libraries(lumo_deps INTERFACE PkgConfig::SDL2 PkgConfig::MPG123 PkgConfig::KISSFFT)

# Own music: libsndfile for Ogg, Opus and FLAC, TagLib for titles and covers, aubio for the
# analysis that charts are made from.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(AUBIO REQUIRED aubio)
target_link_libraries(lumo_deps INTERFACE PkgConfig::SNDFILE PkgConfig::TAGLIB ${CMAKE_DL_LIBS})
# aubio's headers only: the library, with the ~140 it brings, is opened when music is first
# analysed (src/ownmusic/aubio_library.cpp) rather than loaded into every process.
target_include_directories(lumo_deps INTERFACE ${AUBIO_INCLUDE_DIRS})

# Images (JPEG covers, PNG screenshots): Debian builds stb as a library, so no implementation
# macros are defined here.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(lumo_deps INTERFACE PkgConfig::STB)

# Window drawing and text. Only the window code includes GL or the font headers.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(lumo_deps INTERFACE PkgConfig::EPOXY PkgConfig::FREETYPE PkgConfig::HARFBUZZ)
