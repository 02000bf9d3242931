# Project-wide compile settings applied per target through streetscribe_settings().
add_library(streetscribe_settings INTERFACE)
target_compile_options(streetscribe_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2 reports `"text" + std::string(...)` as an overlapping memcpy (a false positive of its
  # -Wrestrict); it is off so that a warning, and with the ci preset an error, keeps meaning a real fault.
  target_compile_options(streetscribe_settings INTERFACE -Wno-restrict)
endif()
if(STREETSCRIBE_WERROR)
  target_compile_options(streetscribe_settings INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(streetscribe_settings INTERFACE -fcoroutines)
endif()
if(STREETSCRIBE_DEBUG_BUILD)
  target_compile_definitions(streetscribe_settings INTERFACE STREETSCRIBE_DEBUG_BUILD=1)
endif()
if(STREETSCRIBE_FUZZ)
  # Every game and engine source carries libFuzzer's coverage; the fuzz targets add the fuzzer's main.
  # clang 14 cannot emit the function-type check together with coverage in coroutine frames ("Cannot
  # represent a difference across sections"), so that one check is left out here.
  target_compile_options(streetscribe_settings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                         -fno-sanitize=function -fno-omit-frame-pointer
                                                         -fno-sanitize-recover=undefined)
  target_link_options(streetscribe_settings INTERFACE -fsanitize=address,undefined)
elseif(STREETSCRIBE_SANITIZE)
  target_compile_options(streetscribe_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                         -fno-sanitize-recover=undefined)
  target_link_options(streetscribe_settings INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(streetscribe_settings INTERFACE
  STREETSCRIBE_VERSION="${PROJECT_VERSION}"
  STREETSCRIBE_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
