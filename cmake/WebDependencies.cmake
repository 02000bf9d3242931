# The web build's libraries: the WebAssembly prefix that scripts/web-deps builds from Debian's sources
# (STREETSCRIBE_WEB_PREFIX), as the same imported targets the desktop build gets from the system.
if(NOT STREETSCRIBE_WEB_PREFIX OR NOT EXISTS ${STREETSCRIBE_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "STREETSCRIBE_WEB_PREFIX must name the prefix scripts/web-deps built (got "
                      "'${STREETSCRIBE_WEB_PREFIX}'); `make web` passes it")
endif()
set(web_include ${STREETSCRIBE_WEB_PREFIX}/include)

function(streetscribe_web_library target lib)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${STREETSCRIBE_WEB_PREFIX}/lib/lib${lib}.a
                                             INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

streetscribe_web_library(SDL2::SDL2 SDL2 ${web_include}/SDL2 ${web_include})
streetscribe_web_library(web_freetype freetype ${web_include})
streetscribe_web_library(SDL2_image::SDL2_image SDL2_image ${web_include}/SDL2)
streetscribe_web_library(SDL2_ttf::SDL2_ttf SDL2_ttf ${web_include}/SDL2)
streetscribe_web_library(SDL2_mixer::SDL2_mixer SDL2_mixer ${web_include}/SDL2)
streetscribe_web_library(box2d::box2d box2d ${web_include})
streetscribe_web_library(SQLite::SQLite3 sqlite3 ${web_include})
set_property(TARGET SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer
             PROPERTY INTERFACE_LINK_LIBRARIES SDL2::SDL2)
set_property(TARGET SDL2_ttf::SDL2_ttf APPEND PROPERTY INTERFACE_LINK_LIBRARIES web_freetype)

# Header-only: copies of the headers in the prefix, never the machine's /usr/include.
foreach(target nlohmann_json::nlohmann_json fmt::fmt spdlog::spdlog Threads::Threads)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
endforeach()
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include})
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include}
                                          INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${web_include}
                                                INTERFACE_COMPILE_DEFINITIONS "SPDLOG_FMT_EXTERNAL=1"
                                                INTERFACE_LINK_LIBRARIES fmt::fmt)

# The level loader and the catalogues catch parse errors: without exception support a throw would abort.
add_compile_options(-fexceptions)
# clang 14 reaches the coroutine types through <experimental/coroutine> (platform/core/coroutine.h).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

# The page is downloaded on a phone: the game is optimised for size (after the build type's -O3, so it
# wins), which keeps the wasm well under its budget.
add_compile_options(-Oz)
add_link_options(-Oz)
