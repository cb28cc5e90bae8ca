# Writes sw.js (from sw.js.in) into the page's folder with the version of the files it keeps: a hash of
# their contents, so any change to the page makes a new version.
#   cmake -DDIR=<page folder> -DTEMPLATE=<sw.js.in> -P version.cmake
set(all "")
foreach(file index.html kobal-page.js kobal-slots.js kobal-slots.wasm kobal-slots.data
             kobal-slots-more.js kobal-slots-more.data manifest.webmanifest
             icon-192.png icon-512.png)
    file(SHA256 "${DIR}/${file}" hash)
    string(APPEND all "${hash}")
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING "${version}" 0 16 KOBAL_WEB_VERSION)
configure_file("${TEMPLATE}" "${DIR}/sw.js" @ONLY)
