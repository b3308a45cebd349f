# vesk_precompile_headers(<target> [<header>...]): a precompiled header of the standard, Qt and
# QCoro headers nearly every file of the tree includes, plus the given ones. Only headers of
# other projects go in: one of ours would rebuild the whole target whenever it changes.
function(vesk_precompile_headers target)
  target_precompile_headers(${target} PRIVATE
    <algorithm> <chrono> <cstdint> <exception> <expected> <functional> <map> <memory> <optional>
    <set> <string> <string_view> <utility> <variant> <vector>
    <QByteArray> <QObject> <QString> <qcoro/qcorotask.h> ${ARGN})
  # Lets ccache hash the header by content (scripts/build sets the sloppiness it needs).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()
