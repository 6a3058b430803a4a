#!/usr/bin/env bash
# The README and the pages in docs/ link only to files that are there; the
# README links to every page, so a reader finds each from the front door,
# and shows every picture in docs/ (the ones readme_picture_* compare).
#   docs_links.sh ROOT
set -uo pipefail
cd "$1" || exit 2
failed=0 passed=0
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
ok() { passed=$((passed + 1)); }

# The targets of a page's links and pictures, [text](target) and
# ![text](target "title"), one a line.
targets() { grep -o '](\([^)]*\))' "$1" | sed 's/^](\([^) ]*\).*/\1/'; }

for page in README.md docs/*.md; do
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:* | '#'*) continue ;; esac
    [ -e "$(dirname "$page")/${target%%#*}" ] && ok || fail "$page links to $target, which is not there"
  done < <(targets "$page")
done

readme_targets=$(targets README.md)
for file in docs/*.md docs/*.png docs/*.gif; do
  grep -qxF "$file" <<<"$readme_targets" && ok || fail "README.md does not link to $file"
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
