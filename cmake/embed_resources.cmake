# Writes the GResource manifest for the interface build, the bridge script and the
# icons, then compiles it into C source. Interface files are compressed.
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app/varnel\">\n")
foreach(f IN LISTS files)
  string(APPEND xml "    <file alias=\"ui/${f}\" compressed=\"true\">${DIST}/${f}</file>\n")
endforeach()
string(APPEND xml "    <file alias=\"shell/bridge.js\" compressed=\"true\">${ROOT}/src/shell/gtk/bridge.js</file>\n")
foreach(size 32x32 128x128 256x256)
  string(APPEND xml "    <file alias=\"icons/${size}.png\">${ROOT}/icons/${size}.png</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${OUT_XML} "${xml}")
execute_process(
  COMMAND ${COMPILER} --generate-source --manual-register --c-name varnel --target=${OUT_C} ${OUT_XML}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed")
endif()
