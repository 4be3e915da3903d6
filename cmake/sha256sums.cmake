# cmake -DOUTPUT=<file> -DFILES=<a|b|c> -P sha256sums.cmake: writes "<sum>  <name>" lines, the
# form that sha256sum -c checks in the files' folder.
string(REPLACE "|" ";" files "${FILES}")
set(lines "")
foreach(file ${files})
  file(SHA256 ${file} sum)
  get_filename_component(name ${file} NAME)
  string(APPEND lines "${sum}  ${name}\n")
endforeach()
file(WRITE ${OUTPUT} "${lines}")
