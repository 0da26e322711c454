# kelvast_control_module(target file_name): builds target (an add_library MODULE) as a control
# module named file_name in the program folder. It links the component layer statically and keeps
# that copy to itself; only the entry points are exported.
function(kelvast_control_module target file_name)
  get_filename_component(base ${file_name} NAME_WE)
  get_filename_component(ext ${file_name} EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${base}
    SUFFIX ${ext}
    LIBRARY_OUTPUT_DIRECTORY ${KELVAST_BIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE kelvast_platform_ui Qt6::Widgets)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # Installed into the program folder beside the programs that load it.
  install(TARGETS ${target} LIBRARY DESTINATION bin)
  # Sanitizer runtimes come with the executable, so only plain builds can insist on no undefined.
  if(NOT KELVAST_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
