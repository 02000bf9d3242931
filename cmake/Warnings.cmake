# Project-wide compile settings applied per target through streetscribe_settings().
add_library(streetscribe_settings INTERFACE)
target_compile_options(streetscribe_settings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(streetscribe_settings INTERFACE -fcoroutines)
endif()
if(STREETSCRIBE_DEBUG_BUILD)
  target_compile_definitions(streetscribe_settings INTERFACE STREETSCRIBE_DEBUG_BUILD=1)
endif()
if(STREETSCRIBE_SANITIZE)
  target_compile_options(streetscribe_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                         -fno-sanitize-recover=undefined)
  target_link_options(streetscribe_settings INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(streetscribe_settings INTERFACE
  STREETSCRIBE_VERSION="${PROJECT_VERSION}"
  STREETSCRIBE_SOURCE_ASSETS="${PROJECT_SOURCE_DIR}/assets")
