#!/usr/bin/env bash
# Installs what is missing (as root), checks that the C++ sources are
# formatted, builds everything with warnings as errors and runs every test: the native unit tests, the scorer's tests and
# the end-to-end tests of KVARO.dll under Wine; then the native tests again,
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzz target for a bounded time (KVARO_FUZZ_SECONDS, 60 by default).
# Every stage runs even when one before it failed; the last lines give each
# stage's time and how many Wine tests ran and passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARO_BUILD:-$root/build}
export KVARO_WINEPREFIX=${KVARO_WINEPREFIX:-$build/wineprefix}

failed=() timings=()
stage() {  # stage NAME COMMAND...: runs and times one stage
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@" || failed+=("$name")
  timings+=("$name: $((SECONDS - start)) s")
}

if [ "$(id -u)" -eq 0 ]; then
  stage setup bash "$root/scripts/setup.sh"
fi
# Every C++ source as clang-format (.clang-format) writes it.
stage format bash -c 'cd "$1" && git ls-files -z "*.cpp" "*.h" | xargs -0 clang-format --dry-run --Werror' - "$root"
stage build bash "$root/scripts/build.sh" -DKVARO_WERROR=ON
ctest_log=$build/ctest.log
stage tests bash -c 'ctest --test-dir "$1" --output-on-failure -j "$(nproc)" | tee "$2"' - "$build" "$ctest_log"
# The golden files of tests/golden, written anew from the native build into
# a folder of their own: a rewrite that would change one fails. The source
# tree is not written.
golden_unchanged() {
  local fresh status=0
  fresh=$(mktemp -d)
  KVARO_UPDATE_GOLDEN=$fresh "$build/tests/plugin_tests" --gtest_filter='Golden*' >/dev/null || status=1
  for file in "$fresh"/*; do
    if ! diff "$root/tests/golden/$(basename "$file")" "$file"; then
      echo "a rewrite of tests/golden/$(basename "$file") would change it (above)"
      status=1
    fi
  done
  rm -rf "$fresh"
  return $status
}
stage golden golden_unchanged
sanitize=$build/sanitize
stage sanitize-build bash -c 'cmake -S "$1" --preset sanitize -B "$2" -DKVARO_WERROR=ON \
    -DKVARO_FUZZ_SECONDS="${KVARO_FUZZ_SECONDS:-60}" >/dev/null && cmake --build "$2" -j "$(nproc)"' - "$root" "$sanitize"
stage sanitize-tests ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)"

# The Wine tests are the ones that load the real KVARO.dll: none may be
# missing, skipped or failed.
source "$root/tests/e2e/wine_env.sh"
wine_lines=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: wine\.' "$ctest_log" 2>/dev/null)
wine_ran=$(printf '%s' "$wine_lines" | grep -c . || true)
wine_passed=$(printf '%s' "$wine_lines" | grep -c ' Passed ' || true)
[ "$wine_ran" -gt 0 ] && [ "$wine_ran" -eq "$wine_passed" ] || failed+=("wine")

echo "== stage times: $(IFS=,; echo "${timings[*]}" | sed 's/,/, /g')"
echo "== Wine tests ($(wine_machine)): $wine_ran ran, $wine_passed passed, $((wine_ran - wine_passed)) failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]}"
  exit 1
fi
echo "== all tests passed"
