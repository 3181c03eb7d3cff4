# Writes the site's service worker (sw.js) with the site's version in it: a
# hash of every file the worker keeps, so that each build has a worker of
# its own and no visitor's copy outlives the build it came from.
#   cmake -DSITE=DIR -DTEMPLATE=host/web/sw.js -P site_version.cmake
set(contents "")
foreach(file index.html sammalkuu.js sammalkuu.wasm sammalkuu.webmanifest icon.svg)
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND contents "${digest} ${file}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${TEMPLATE} worker)
string(REPLACE "@SITE_VERSION@" "${version}" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
