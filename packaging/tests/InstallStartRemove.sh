#!/usr/bin/env bash
# The Debian package as a user gets it: its control fields and files as dpkg-deb shows them,
# lintian's verdict, the hardening Debian's build flags give, an install with apt-get, the
# manual page as man renders it, the installed program started offscreen until its window has been
# painted, then a purge that must leave none of the package's files behind. It changes this
# system, so it runs only as root (CI's throwaway machine) and is skipped otherwise.
#   InstallStartRemove.sh PACKAGE.deb VERSION BUILD_FOLDER
set -euo pipefail
deb=$(realpath "$1")
version=$2
build=$3
package=orvo3-editor
program=/usr/bin/orvo3-editor
export DEBIAN_FRONTEND=noninteractive
# shellcheck source=scripts/lib/poll.bash
source "$(dirname "$0")/../../scripts/lib/poll.bash"

fail() {
  echo "$*" >&2
  exit 1
}

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
[[ -f $deb ]] || fail "no package $deb: scripts/package builds it"
if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) =~ ^(installed|config-files|unpacked|half-) ]]; then
  fail "$package is installed already: remove it before this test, which would remove it afterwards"
fi

# Control fields: the project's version and section, and Depends from dpkg-shlibdeps, which
# names each library's package with the lowest version the binary needs.
expect_field() {
  local value
  value=$(dpkg-deb --field "$deb" "$1")
  [[ $value == "$2" ]] || fail "$1 is '$value', expected '$2'"
}
expect_field Package "$package"
expect_field Version "$version"
expect_field Section editors
expect_field Architecture "$(dpkg --print-architecture)"
[[ $(dpkg-deb --field "$deb" Maintainer) =~ ^.+\ \<.+@.+\>$ ]] || fail "no maintainer with an address"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks $library with its version"
done

# Files: exactly these, owned by root.
expected_files="./usr/bin/orvo3-editor
./usr/share/applications/orvo3-editor.desktop
./usr/share/doc/orvo3-editor/changelog.gz
./usr/share/doc/orvo3-editor/copyright
./usr/share/icons/hicolor/128x128/apps/orvo3-editor.png
./usr/share/icons/hicolor/256x256/apps/orvo3-editor.png
./usr/share/icons/hicolor/48x48/apps/orvo3-editor.png
./usr/share/icons/hicolor/64x64/apps/orvo3-editor.png
./usr/share/icons/hicolor/scalable/apps/orvo3-editor.svg
./usr/share/man/man1/orvo3-editor.1.gz
./usr/share/metainfo/invalid.orvo3.editor.metainfo.xml"
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
[[ $files == "$expected_files" ]] || fail "the package holds:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected_files"
if awk '$2 != "root/root"' <<<"$listing" | grep .; then fail "entries above are not owned by root"; fi

# lintian as Debian's archive runs it: no error and no warning (its informational tags are
# listed, not counted).
lintian_report=$(lintian --info --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lintian_report"
if grep -E '^[EW]: ' <<<"$lintian_report"; then fail "lintian reports the errors or warnings above"; fi

# The program as dpkg-buildflags builds it: stack protector, fortified calls, full RELRO.
program_in_package=$(mktemp -d)
dpkg-deb --extract "$deb" "$program_in_package"
built=$program_in_package$program
symbols=$(readelf --wide --dyn-syms "$built")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
# Fortification shows in a program only where a call's buffer size is known at build time,
# which none of this program's calls has (lintian says so as information): the compiler
# must at least have been given it.
grep -q -- '-D_FORTIFY_SOURCE=2' "$build/build.ninja" || fail "the program was built without -D_FORTIFY_SOURCE=2"
readelf --wide --program-headers "$built" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
readelf --wide --dynamic "$built" | grep -q 'FLAGS.*BIND_NOW' || fail "the program is not bound now (partial RELRO)"
rm -rf "$program_in_package"

# Which of the package's paths, folders included, the system had before: none of the others
# may remain after the purge.
paths=$(awk '{ print substr($6, 2) }' <<<"$listing" | sed 's:/$::' | grep .)
absent_before=()
while read -r path; do
  [[ -e $path ]] || absent_before+=("$path")
done <<<"$paths"

editor_pid=
cleanup() {
  [[ -n $editor_pid ]] && kill "$editor_pid" 2>/dev/null
  apt-get purge -y -qq "$package" >/dev/null 2>&1 || true
  rm -rf "$runtime"
}
runtime=$(mktemp -d)  # XDG_RUNTIME_DIR for Qt, private to the user
trap cleanup EXIT

apt-get install -y -qq "$deb"
[[ $(dpkg-query -W -f='${db:Status-Status}' "$package") == installed ]] || fail "$package is not installed"
desktop-file-validate /usr/share/applications/orvo3-editor.desktop
appstreamcli validate --no-net /usr/share/metainfo/invalid.orvo3.editor.metainfo.xml
for size in 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x$size/apps/orvo3-editor.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size, "* ]] || fail "$icon: $(file -b "$icon")"
done

# Qt's own painting log says when the window's first paint has been flushed to its (offscreen)
# screen; the program must then still be running.
log="$runtime/editor.log"
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.widgets.painting.info=true XDG_RUNTIME_DIR="$runtime" \
  "$program" 2>"$log" &
editor_pid=$!
if ! poll_until 60 --while "$editor_pid" grep -q '^qt.widgets.painting: Flushing QRegion(.*name="frmEditor")$' "$log"; then
  kill -0 "$editor_pid" 2>/dev/null || fail "$program ended before its first paint: $(tail -n 5 "$log")"
  fail "$program did not paint its window within 60 s"
fi
sleep 1
kill -0 "$editor_pid" 2>/dev/null || fail "$program ended after its first paint: $(tail -n 5 "$log")"
kill "$editor_pid"
wait "$editor_pid" || true
editor_pid=

# The manual page renders without a warning from man or groff.
man_warnings=$(MANWIDTH=80 man --warnings orvo3-editor 2>&1 >/dev/null)
[[ -z $man_warnings ]] || fail "man orvo3-editor: $man_warnings"
MANWIDTH=80 man orvo3-editor | grep -q 'orvo3-editor - edit the party of Orvo III' || fail "man orvo3-editor shows no NAME line"

apt-get purge -y -qq "$package"
[[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true) =~ ^(not-installed)?$ ]] ||
  fail "$package is still known to dpkg after the purge"
for path in "${absent_before[@]}"; do
  [[ ! -e $path ]] || fail "left behind: $path"
done
echo "1 passed, 0 failed"
