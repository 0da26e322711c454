# An install makes a whole program folder: every file the build puts into its program folder
# (BIN_DIR) is installed into the install's bin/, but the development tools (the simulator, the
# benches, the serial link library's sample client), and an earlier folder's kept language files
# and ZYL.INI keep their values when a release is installed over it.
cmake_minimum_required(VERSION 3.25)
set(development_tools kelvast-sim kelvast-link-bench kelvast-display-bench kelvast-ini-bench
    kelvast-write-bench kelvast-calibration-bench lintrax-client)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/installed/bin")
# A folder kept from an earlier install: the language of its ZYL.INI is its own.
file(WRITE "${WORK}/installed/bin/ZYL.INI" "[CONFIGURAZIONE]\r\nlingua=TED\r\n")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK}/installed"
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} into ${WORK}/installed failed")
endif()

file(GLOB built RELATIVE "${BIN_DIR}" LIST_DIRECTORIES false "${BIN_DIR}/*")
set(missing)
foreach(name IN LISTS built)
  if(name IN_LIST development_tools OR name MATCHES "^\\.")
    continue()
  endif()
  if(NOT EXISTS "${WORK}/installed/bin/${name}")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " shown)
  message(FATAL_ERROR "the install leaves out of the program folder: ${shown}")
endif()
foreach(needed Kelvast KelvastT Tarvion TarvionEarlier libLintrax.so regsvr Redmark.ocx Calorix.ocx
               fm20.dll setup.pcx Tarvion.ITA ZYL.INI)
  if(NOT EXISTS "${WORK}/installed/bin/${needed}")
    message(FATAL_ERROR "the installed program folder has no ${needed}")
  endif()
endforeach()
file(READ "${WORK}/installed/bin/ZYL.INI" zyl)
if(NOT zyl MATCHES "lingua=TED")
  message(FATAL_ERROR "the install did not keep the folder's own language:\n${zyl}")
endif()
file(REMOVE_RECURSE "${WORK}")
