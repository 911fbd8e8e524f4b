#!/usr/bin/env bash
# What `cmake --install` gives the desktop: the menu entry passes
# desktop-file-validate, with its file argument and its simulated-chip
# action, the icon is there, and the MIME package makes *.hex files the type
# the entry declares.
#   install-check.sh BUILD-DIR
# Skipped (77) where desktop-file-utils is missing.
set -euo pipefail
build="$1"
if ! command -v desktop-file-validate >/dev/null; then
    echo "SKIP: desktop-file-validate is not installed (scripts/setup installs desktop-file-utils)"
    exit 77
fi
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
entry="$prefix/share/applications/tolvik.desktop"
[ -f "$entry" ] || fail "no tolvik.desktop installed"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
[ -x "$prefix/bin/tolvik" ] || fail "no tolvik installed"
[ -f "$prefix/share/icons/hicolor/128x128/apps/tolvik.png" ] || fail "no icon installed"
grep -qx 'Exec=tolvik %f' "$entry" || fail "the entry does not pass the file on"
grep -qx 'Exec=tolvik --backend sim %f' "$entry" || fail "no simulated-chip action"
grep -qx 'Exec=tolvik --whole-chip --timing fast %f' "$entry" || fail "no whole-chip action"
type="$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$entry")"
[ -n "$type" ] || fail "the entry declares no MIME type"

mime="$prefix/share/mime"
[ -f "$mime/packages/tolvik.xml" ] || fail "no MIME package installed"
if command -v update-mime-database >/dev/null; then
    update-mime-database "$mime" || fail "update-mime-database refuses the MIME package"
    grep -q "^$type:\*\.hex$" "$mime/globs" || fail "*.hex is not $type"
fi
echo "install check passed: $type"
