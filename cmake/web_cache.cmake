# Writes the page's service worker (service-worker.js) into the folder served, naming this
# build by the contents of the files it keeps, so that a build whose files differ in any byte
# replaces the cached ones. Run by the web build after the module is linked:
#   cmake -DSITE=<folder served> -DTEMPLATE=<service-worker.js.in> -P web_cache.cmake
set(files index.html rowfall-page.js rowfall-controls.js rowfall-scores.js rowfall-board.js
          rowfall-daily.js rowfall-page.css rowfall.js
          rowfall.wasm manifest.webmanifest rowfall.png rowfall-256.png rowfall.svg)
set(sums "")
set(list "'./'")
foreach(name ${files})
  if(NOT EXISTS "${SITE}/${name}")
    message(FATAL_ERROR "web_cache: ${SITE}/${name} is missing")
  endif()
  file(SHA256 "${SITE}/${name}" sum)
  string(APPEND sums "${name} ${sum}\n")
  string(APPEND list ", '${name}'")
endforeach()
string(SHA256 build "${sums}")
string(SUBSTRING "${build}" 0 16 ROWFALL_BUILD)
set(ROWFALL_FILES "${list}")
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
