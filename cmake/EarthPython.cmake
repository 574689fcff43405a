# The tests' Python 3: the first python3 on PATH that can import the modules
# given, so that an interpreter of a version manager placed before the
# system's does not turn tests into skips; else whatever FindPython3 finds.
# Python3_EXECUTABLE set by hand wins.
function(earth_find_python imports)
  if(NOT Python3_EXECUTABLE AND NOT CMAKE_HOST_WIN32)
    string(REPLACE ":" ";" path "$ENV{PATH}")
    foreach(dir IN LISTS path)
      if(EXISTS "${dir}/python3")
        execute_process(COMMAND "${dir}/python3" -c "import ${imports}"
          RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
        if(missing EQUAL 0)
          set(Python3_EXECUTABLE "${dir}/python3" CACHE FILEPATH "The tests' Python 3")
          break()
        endif()
      endif()
    endforeach()
  endif()
endfunction()
