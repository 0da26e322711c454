# Fails when PROGRAM defines or uses a function of the direct link (a member of CDirectLink or
# CComPort). A pointer type merely named in a template (an unoptimised build keeps those) is no code
# of the direct link.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*(CDirectLink|CComPort)::[^\n]*" found "${symbols}")
if(found)
  list(GET found 0 first)
  message(FATAL_ERROR "${PROGRAM} holds the direct link: ${first}")
endif()
