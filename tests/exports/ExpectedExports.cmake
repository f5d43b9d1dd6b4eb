# Reads expected_exports.txt: kovax_expected_exports (as listed) and
# kovax_expected_plain_exports (leading underscore and @N removed, once each).
set(kovax_expected_exports_file ${CMAKE_CURRENT_LIST_DIR}/expected_exports.txt)
file(STRINGS ${kovax_expected_exports_file} kovax_expected_exports REGEX "^[^#]")
list(TRANSFORM kovax_expected_exports STRIP)
list(FILTER kovax_expected_exports EXCLUDE REGEX "^$")
set(kovax_expected_plain_exports)
foreach(name IN LISTS kovax_expected_exports)
  string(REGEX REPLACE "^_" "" plain ${name})
  string(REGEX REPLACE "@[0-9]+$" "" plain ${plain})
  list(APPEND kovax_expected_plain_exports ${plain})
endforeach()
list(REMOVE_DUPLICATES kovax_expected_plain_exports)
