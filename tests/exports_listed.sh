#!/usr/bin/env bash
# The library's export table holds exactly the names of the host interface:
# KVARO.dll each export under its plain and its decorated name, the native
# libkvaro.so the plain names and nothing else.
#   exports_listed.sh KVARO.dll|libkvaro.so host_interface.h
set -euo pipefail
lib=$1 header=$2
pairs=$(grep -o '{"[A-Za-z0-9]*", "?[^"]*"}' "$header")
case "$lib" in
  *.dll)
    expected=$(echo "$pairs" | sed 's/{"\(.*\)", "\(.*\)"}/\1\n\2/' | sort)
    actual=$(i686-w64-mingw32-objdump -p "$lib" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
             sed -n 's/^\s*\[ *[0-9]*\] //p' | sort) ;;
  *)
    expected=$(echo "$pairs" | sed 's/{"\(.*\)", ".*"}/\1/' | sort)
    actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort) ;;
esac
if [ "$expected" != "$actual" ]; then
  echo "the export table of $lib differs from $header (< expected, > exported):"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$(echo "$actual" | wc -l) export names, as expected"
