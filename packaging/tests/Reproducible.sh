#!/usr/bin/env bash
# Two builds of the last commit, each in a fresh clone under a path of a different length,
# must give byte-identical packages: nothing of the build's path or time may get into them.
#   Reproducible.sh SOURCE_REPOSITORY WORK_FOLDER
set -euo pipefail
source_repository=$1
work=$2

rm -rf "$work"
mkdir -p "$work"
for clone in a longer-path-b; do
  git clone --quiet --no-hardlinks "$source_repository" "$work/$clone"
  "$work/$clone/scripts/package" >"$work/$clone.log" 2>&1 || {
    tail -n 20 "$work/$clone.log" >&2
    exit 1
  }
done
first=("$work"/a/build-package/*.deb)
second=("$work"/longer-path-b/build-package/*.deb)
if ! cmp "${first[0]}" "${second[0]}"; then
  echo "the two packages differ:" >&2
  diff <(dpkg-deb --contents "${first[0]}") <(dpkg-deb --contents "${second[0]}") >&2 || true
  exit 1
fi
echo "identical: $(sha256sum <"${first[0]}")"
rm -rf "$work"
