# The programs and modules of the program folder find their libraries in that folder and nowhere
# else, in the build tree (BIN_DIR) and installed (BUILD_DIR installed into WORK): every run path
# entry they carry is $ORIGIN. A copy of the terminal programs without libLintrax.so beside them
# does not start (status 127 from the loader, which names the library), rather than take the
# build's copy.
find_program(READELF readelf REQUIRED)

# Fails for every ELF file of folder whose run path holds anything but $ORIGIN; counts the files
# that carry one in ${out}.
function(check_folder folder out)
  file(GLOB files LIST_DIRECTORIES false "${folder}/*")
  set(wrong)
  set(carrying 0)
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
      continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    execute_process(COMMAND ${READELF} -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "readelf failed on ${file}")
    endif()
    string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*\\[[^]\n]*\\]" paths "${dynamic}")
    foreach(path IN LISTS paths)
      math(EXPR carrying "${carrying} + 1")
      string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" entries "${path}")
      string(REPLACE ":" ";" entries "${entries}")
      foreach(entry IN LISTS entries)
        if(NOT entry STREQUAL "$ORIGIN")
          get_filename_component(name "${file}" NAME)
          list(APPEND wrong "${name}: '${entry}'")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(wrong)
    list(JOIN wrong "\n  " shown)
    message(FATAL_ERROR "run paths in ${folder} other than $ORIGIN:\n  ${shown}")
  endif()
  set(${out} ${carrying} PARENT_SCOPE)
endfunction()

check_folder("${BIN_DIR}" built)
if(built EQUAL 0)
  message(FATAL_ERROR "no program in ${BIN_DIR} carries a run path: libLintrax.so would not be found")
endif()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK}/installed"
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} into ${WORK}/installed failed")
endif()
check_folder("${WORK}/installed/bin" installed)
if(installed EQUAL 0)
  message(FATAL_ERROR "no installed program carries a run path")
endif()

# A program folder copied without the library.
file(MAKE_DIRECTORY "${WORK}/copied")
foreach(program Tarvion TarvionEarlier)
  file(COPY "${BIN_DIR}/${program}" DESTINATION "${WORK}/copied")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${WORK}/copied/${program}"
    WORKING_DIRECTORY "${WORK}/copied"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
  if(NOT rc STREQUAL "127" OR NOT err MATCHES "libLintrax\\.so")
    message(FATAL_ERROR "${program} copied without libLintrax.so: status '${rc}', not the loader's 127 naming the library\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
