# cmake -DSCRIPT=PAGE.js -DDATA=PAGE.data -P PackageUuid.cmake, after the
# link of a page with preloaded files. Emscripten's file packager gives the
# package a random UUID, which only its IndexedDB cache reads (the option
# --use-preload-cache, not used here); it becomes one made from the data's
# SHA-256, so that the same map gives the same script.
file(SHA256 ${DATA} hash)
string(UUID uuid NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME ${hash} TYPE SHA1)
file(READ ${SCRIPT} script)
if(NOT script MATCHES "\"package_uuid\":\"[0-9a-f-]+\"")
  message(FATAL_ERROR "${SCRIPT} names no package_uuid")
endif()
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\"" script "${script}")
file(WRITE ${SCRIPT} "${script}")
