#!/usr/bin/env bash
# The static checks: every C++ file as .clang-format lays it out, then clang-tidy over the
# program's own sources with the checks of .clang-tidy; any finding fails.
# Usage: tools/tidy.sh [BUILD_DIR]   (a configured build with compile_commands.json; default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "tidy: clang-format is not installed (apt-get install clang-format)" >&2
  exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
echo "tidy: the layout of every C++ file is as .clang-format has it" >&2

tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (apt-get install clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first" >&2
  exit 1
fi
# The sources of the program and its tools; generated moc files, tests and benchmarks stay out.
mapfile -t files < <(python3 - "$build/compile_commands.json" "$PWD" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
names = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(root):
        continue
    rel = path[len(root):]
    if rel.split("/")[0] in ("app", "config", "conversations", "formats", "gateway", "images", "ping", "platform",
                             "replies", "tools") and "_autogen" not in rel:
        names.add(path)
print("\n".join(sorted(names)))
PY
)
echo "tidy: ${#files[@]} files" >&2
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 "$tidy" -p "$build" --quiet 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' >&2)
