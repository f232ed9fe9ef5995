#!/usr/bin/env bash
# Builds the Debian package from the build folder given and checks what it
# holds: the files a user and the system look for, the declared
# dependencies, the service's command line, and that desktop-file-validate
# and lintian find no error.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/veskor-lumivo_*.deb)
fail() { echo "FAIL: $*"; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/veskor-lumivo \
            ./usr/lib/veskor-lumivo/veskor-lumivo-window \
            ./usr/share/applications/veskor-lumivo.desktop \
            ./usr/share/icons/hicolor/256x256/apps/veskor-lumivo.png \
            ./usr/share/icons/hicolor/48x48/apps/veskor-lumivo.png \
            ./usr/share/man/man1/veskor-lumivo.1.gz \
            ./usr/share/man/man1/veskor-lumivo-find.1.gz \
            ./usr/share/man/man1/veskor-lumivo-perm.1.gz \
            ./usr/share/man/man1/veskor-lumivo-watch.1.gz \
            ./usr/share/doc/veskor-lumivo/copyright \
            ./usr/share/doc/veskor-lumivo/changelog.Debian.gz \
            "./usr/lib/systemd/system/veskor-lumivo-watch@.service"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6core6 libcurl4 qt6-translations-l10n fonts-wqy-microhei xdg-utils; do
  grep -qw "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done

dpkg-deb -x "$deb" "$work/root"
unit="$work/root/usr/lib/systemd/system/veskor-lumivo-watch@.service"
exec_start=$(grep '^ExecStart=' "$unit")
[ "$exec_start" = 'ExecStart=/usr/bin/veskor-lumivo watch --encoding=utf-8 -- %f' ] || fail "the unit runs: $exec_start"
# The packaged command takes the options the unit gives it.
"$work/root/usr/bin/veskor-lumivo" watch --help >/dev/null || fail "the packaged command does not run"
"$work/root/usr/bin/veskor-lumivo" watch --encoding=utf-8 --no-log -- "$work/no such folder" 2>"$work/watch.err" && fail "watching a missing folder succeeded"
grep -q '无法监控' "$work/watch.err" || fail "watching a missing folder said: $(cat "$work/watch.err")"
ldd "$work/root/usr/bin/veskor-lumivo" | grep -Eq 'libQt6(Gui|Widgets)' && fail "the command links Qt Gui or Widgets"

desktop-file-validate "$work/root/usr/share/applications/veskor-lumivo.desktop" || fail "desktop-file-validate"
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors"
echo "package ok: $(basename "$deb")"
