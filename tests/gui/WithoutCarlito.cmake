# Runs the GUI test program with a font configuration that knows no Carlito: listing its tests
# (what CTest does at build time) still works, and a run stops at once with a message that
# names the missing font. Arguments: -DPROGRAM=<test program> -DWORK=<scratch folder>.
set(_dir "${WORK}/without-carlito")
file(REMOVE_RECURSE "${_dir}")
file(MAKE_DIRECTORY "${_dir}/cache")
file(WRITE "${_dir}/fonts.conf" "<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>${_dir}/cache</cachedir>
</fontconfig>
")
set(ENV{FONTCONFIG_FILE} "${_dir}/fonts.conf")

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0 OR NOT _out MATCHES "FmxLayout\\.")
  message(FATAL_ERROR "Listing the tests without Carlito failed (${_rc}):\n${_out}\n${_err}")
endif()

execute_process(COMMAND "${PROGRAM}" --gtest_filter=FmxTimer.*
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 2 OR NOT _err MATCHES "\"Calibri\" resolves to \"[^\"]+\", not to Carlito" OR _out MATCHES "RUN")
  message(FATAL_ERROR "A run without Carlito did not stop with the font message (${_rc}):\n${_out}\n${_err}")
endif()
