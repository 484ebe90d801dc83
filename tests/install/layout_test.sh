#!/usr/bin/env bash
# Installs the build into a folder of its own, as a package's staging folder, and checks the
# layout there (tools/package/check-layout.sh).
#   layout_test.sh BUILD SOURCE VERSION
set -euo pipefail
build=$1 source=$2 version=$3
stage=$build/install-test
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
exec "$source/tools/package/check-layout.sh" "$stage/usr" "$version"
