# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS). CPack writes
# a .tar.gz's or a .zip's entries in the order the file system lists them,
# with the builder's user and group; each is written again from its own
# contents, entries sorted by name, owned by root, the modes the install
# gave them, every date SOURCE_DATE_EPOCH. The .debs are left as they are:
# CPack sorts those and gives them to root, and takes their dates from
# SOURCE_DATE_EPOCH itself.
# SOURCE_DATE_EPOCH is unset only where EarthCPackOptions.cmake warned.
set(epoch ${epoch})
if(NOT epoch)
  string(TIMESTAMP epoch "%s" UTC)
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  if(package MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND tar -xpzf ${package} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB top RELATIVE ${tree} ${tree}/*)
    # GNU tar sorts each folder's entries; gzip records neither name nor time.
    execute_process(
      COMMAND tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
        --mtime=@${epoch} -C ${tree} -cf - ${top}
      COMMAND gzip -9 -n
      OUTPUT_FILE ${package}.new COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${tree})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    list(SORT files)
    # A zip's times are of two seconds: rounded down here, as zip would
    # round an odd one up.
    math(EXPR even "${epoch} - ${epoch} % 2")
    foreach(file IN LISTS files)
      execute_process(COMMAND touch -d @${even} ${tree}/${file} COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # -X: no owner or extended times; -D: no folder entries, as CPack writes
    # none. The entries' DOS times are local: the same in every time zone
    # when read as UTC.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 zip -X -D -9 -q ${package}.new ${files}
      WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(RENAME ${package}.new ${package})
  file(REMOVE_RECURSE ${tree})
endforeach()
