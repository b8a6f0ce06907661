# Copies SRC into DST file by file, only where the source is newer: a lang.ini the program has
# saved since (language, calculator values) is kept until data/lang.ini itself changes.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
list(FILTER files EXCLUDE REGEX "^db/") # database sources: the build generates the databases
foreach(f IN LISTS files)
  if(NOT EXISTS "${DST}/${f}" OR "${SRC}/${f}" IS_NEWER_THAN "${DST}/${f}")
    get_filename_component(dir "${DST}/${f}" DIRECTORY)
    file(COPY "${SRC}/${f}" DESTINATION "${dir}")
  endif()
endforeach()
