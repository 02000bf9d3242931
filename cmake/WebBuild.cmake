# The page: streetscribe.html (the shell in web/), streetscribe.js, streetscribe.wasm and streetscribe.data
# (the assets folder, mounted at /assets where the asset finder looks beside the executable).
set_target_properties(streetscribe PROPERTIES SUFFIX ".html")
set(web_dir ${PROJECT_SOURCE_DIR}/web)
# SDL's audio calls the runtime's audio-context auto-resume and dynCall (its mixing callback) without pulling
# them in. The option goes through a response file because CMake and make would mangle its `$`.
set(web_link_file ${CMAKE_CURRENT_BINARY_DIR}/web_link_options.rsp)
file(WRITE ${web_link_file} "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n"
                            "-sEXPORTED_RUNTIME_METHODS=['ccall']\n")
target_link_options(streetscribe PRIVATE
  --shell-file ${web_dir}/shell.html
  --pre-js ${web_dir}/pre.js
  --preload-file ${PROJECT_SOURCE_DIR}/assets@/assets
  -lidbfs.js
  -sUSE_SDL=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sMINIFY_HTML=0
  @${web_link_file})
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET streetscribe APPEND PROPERTY LINK_DEPENDS ${web_dir}/shell.html ${web_dir}/pre.js ${web_link_file}
                                                          ${web_assets})
