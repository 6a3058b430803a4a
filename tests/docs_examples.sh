#!/usr/bin/env bash
# Every bench command line in the README and the pages in docs/ names a
# command, options and host variables that the built bench knows, as its
# own --help gives them: an option renamed or a variable misspelt in the
# docs fails here.
#   docs_examples.sh ROOT RUNNER BENCH
set -uo pipefail
root=$1 runner=$2 bench=$3
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
ok() { passed=$((passed + 1)); }

help=$("$runner" "$bench" --help | tr -d '\r') || { echo "FAILED: bench --help"; exit 1; }
# Each command's usage, its continuation lines with it: "name words...".
usage=$(awk '/^variables/ { exit }
             match($0, /bench [a-z]+ /) { if (line) print line; line = substr($0, RSTART + 6); next }
             /^ +[|[(]/ { line = line " " $0 }
             END { if (line) print line }' <<<"$help")
variables=$(sed -n 's/^  \([A-Za-z]*\) ([0-9]*):.*/\1/p' <<<"$help" | tr 'A-Z' 'a-z')
[ -n "$usage" ] && [ -n "$variables" ] || { echo "FAILED: no commands or variables in: $help"; exit 1; }

# A line's bench command: what follows dist/bench.exe, to the end of the
# line, a closing backtick, a comment or a redirection.
lines=$(cd "$root" && grep -ho 'dist/bench\.exe [^`#]*' README.md docs/*.md | sed 's/ *\(||\|>\|2>\).*//')
count=$(grep -c . <<<"$lines")
[ "$count" -ge 20 ] && ok || fail "only $count bench command lines found in the docs"

while IFS= read -r line; do
  read -ra words <<<"${line#dist/bench.exe }"
  command=${words[0]:-}
  [ "$command" = --help ] && { ok; continue; }
  own=$(grep "^$command " <<<"$usage") || { fail "no command \"$command\": $line"; continue; }
  for word in "${words[@]:1}"; do
    word=${word//\'/}
    case "$word" in
      --timeout | --help) ok ;;
      --*) grep -qe "\[$word[] ]" <<<"$own" && ok || fail "$command takes no $word: $line" ;;
      click=* | fpu=*) ok ;;
      updates=*) grep -qF "updates=N" <<<"$own" && ok || fail "$command takes no updates=N: $line" ;;
      *=*)
        name=${word%%=*}
        if [[ $name =~ ^[0-9]+$ ]] || grep -qxF "${name,,}" <<<"$variables"; then ok
        else fail "no host variable \"$name\": $line"; fi ;;
    esac
  done
done <<<"$lines"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
