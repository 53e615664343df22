#!/usr/bin/env bash
# Every program and library of the build names only real folders in its run path: an empty
# entry (or a run path padded with them) makes the loader search the current folder, so a
# library dropped there would be loaded in place of the project's own.
set -euo pipefail
bin=$1
status=0
checked=0
for file in "$bin"/*; do
  [ -f "$file" ] || continue
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  checked=$((checked + 1))
  path=$(readelf -d "$file" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  [ -n "$path" ] || continue
  case ":$path:" in
    *::*) echo "$(basename "$file"): run path '$path' has an empty entry"; status=1 ;;
  esac
done
[ "$checked" -gt 0 ] || { echo "no ELF files in $bin"; exit 1; }
for file in quorl quorldrv.so quorlui.so libquorlplatform.so compstui.so; do
  path=$(readelf -d "$bin/$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$path" = '$ORIGIN' ] || { echo "$file: run path '$path', expected \$ORIGIN"; status=1; }
done
exit $status
