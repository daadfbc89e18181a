# Run by CTest (cmake -P): fails when one of FILES ('|'-separated) needs the
# Qt Widgets library, as its dynamic section says.
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  execute_process(COMMAND readelf -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the dynamic section of ${file}")
  endif()
  if(dynamic MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${file} needs libQt6Widgets")
  endif()
  message(STATUS "${file}: no Qt Widgets")
endforeach()
