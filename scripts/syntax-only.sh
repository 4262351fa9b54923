#!/bin/sh
# Compiler launcher of the clang check (cmake/clang_check.cmake): runs the compile command given
# as it is for the precompiled header, and for a source only to check it (-fsyntax-only), then
# leaves the object file it names empty so that the build sees the source done.
out=
prev=
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out=$arg; fi
  prev=$arg
done
case "$out" in
  *.pch | "") exec "$@" ;;
esac
"$@" -fsyntax-only && : >"$out"
