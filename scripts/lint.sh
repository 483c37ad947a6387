#!/usr/bin/env bash
# Formatting and static checks over the checkout, run by ./pello lint (all of them), ./pello test (the format
# check) and ./pello format (which applies clang-format instead of checking).
#   scripts/lint.sh BUILD_DIR [all [BASE] | format-check | format]
# all: clang-format over the C++ of src/, tests/ and bench/; clang-tidy (.clang-tidy) on the C++ files changed
# against BASE (default: where HEAD left main); qmllint on the QML module; the translation catalogues against the
# texts in the sources. Needs a configured and built BUILD_DIR (compile database, generated headers, qmltypes).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
BUILD=${1:?usage: scripts/lint.sh BUILD_DIR [all [BASE] | format-check | format]}
MODE=${2:-all}
BASE=${3:-}

say() { printf '\033[1mlint:\033[0m %s\n' "$*" >&2; }

tool() {
  local name
  for name in "$@"; do
    command -v "$name" >/dev/null 2>&1 && { command -v "$name"; return 0; }
  done
  say "missing: $1 (./pello setup installs it)"
  return 1
}

cd "$ROOT"

# Tracked and new C++ files of our own; generated code lives in the build folder only.
cxx_files() {
  git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' | while read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done
}

format_check() {
  local clang_format
  clang_format=$(tool clang-format-16 clang-format) || return 1
  local files
  mapfile -t files < <(cxx_files)
  if ! "$clang_format" --dry-run --Werror "${files[@]}" 2>/tmp/pello-format.$$; then
    grep -o '^[^:]*:' /tmp/pello-format.$$ | sort -u | sed 's/:$//; s/^/  /' >&2
    rm -f /tmp/pello-format.$$
    say "these files are not formatted as .clang-format says: ./pello format fixes them"
    return 1
  fi
  rm -f /tmp/pello-format.$$
  say "format: ${#files[@]} files as .clang-format says"
}

format_apply() {
  local clang_format
  clang_format=$(tool clang-format-16 clang-format) || return 1
  cxx_files | xargs -r "$clang_format" -i
  say "formatted the C++ of src/, tests/ and bench/"
}

tidy() {
  local clang_tidy base
  clang_tidy=$(tool clang-tidy-16 clang-tidy) || return 1
  [ -f "$BUILD/compile_commands.json" ] || { say "no compile database in $BUILD (./pello build makes it)"; return 1; }
  base=${BASE:-$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)}
  # Source files only: headers are checked through the files that include them (HeaderFilterRegex).
  local files
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp'
                       git ls-files --others --exclude-standard -- 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp')
  if [ ${#files[@]} -eq 0 ]; then
    say "clang-tidy: no C++ source changed since $(git rev-parse --short "$base")"
    return 0
  fi
  say "clang-tidy on ${#files[@]} file(s) changed since $(git rev-parse --short "$base")"
  "$clang_tidy" -p "$BUILD" --quiet --warnings-as-errors='*' "${files[@]}" 2>/dev/null
}

qml() {
  # Qt's own target runs qmllint with the module's resources and import paths.
  say "qmllint on the QML module"
  cmake --build "$BUILD" --target all_qmllint
}

catalogue() {
  # lupdate rewrites the catalogues from the sources; a change means a text was added, changed or removed
  # without the catalogue.
  cmake --build "$BUILD" --target update_translations >/dev/null 2>&1 || { say "lupdate failed"; return 1; }
  if ! git diff --quiet -- src/i18n; then
    say "the translation catalogues in src/i18n/ were out of date; lupdate has updated them: commit the change"
    return 1
  fi
  say "translation catalogues match the sources"
}

case "$MODE" in
  format-check) format_check ;;
  format) format_apply ;;
  all)
    status=0
    format_check || status=1
    tidy || status=1
    qml || status=1
    catalogue || status=1
    exit $status
    ;;
  *) say "unknown mode: $MODE"; exit 2 ;;
esac
