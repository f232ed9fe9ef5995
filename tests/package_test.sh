#!/usr/bin/env bash
# Builds the Debian packages from the build folder given and checks what
# they hold: the split (the commands alone, the window beside them), the
# files a user and the system look for, the declared dependencies, the
# completion, the log rotation, purging, the service's command line and
# its exposure, and that desktop-file-validate and lintian find no error.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
cli=$(ls "$work"/veskor-lumivo_*.deb)
gui=$(ls "$work"/veskor-lumivo-gui_*.deb)
fail() { echo "FAIL: $*"; exit 1; }

has_all() { # package, paths...
  local deb=$1 contents
  shift
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in "$@"; do
    grep -qxF "$path" <<<"$contents" || fail "$(basename "$deb") lacks $path"
  done
}
has_all "$cli" ./usr/bin/veskor-lumivo \
  ./usr/share/man/man1/veskor-lumivo.1.gz ./usr/share/man/man1/veskor-lumivo-find.1.gz \
  ./usr/share/man/man1/veskor-lumivo-perm.1.gz ./usr/share/man/man1/veskor-lumivo-watch.1.gz \
  ./usr/share/man/man1/veskor-lumivo-index.1.gz "./usr/lib/systemd/system/veskor-lumivo-index@.service" \
  ./usr/share/doc/veskor-lumivo/copyright ./usr/share/doc/veskor-lumivo/changelog.Debian.gz \
  "./usr/lib/systemd/system/veskor-lumivo-watch@.service" \
  ./usr/share/bash-completion/completions/veskor-lumivo ./etc/logrotate.d/veskor-lumivo
has_all "$gui" ./usr/lib/veskor-lumivo/veskor-lumivo-window ./usr/share/applications/veskor-lumivo.desktop \
  ./usr/share/icons/hicolor/256x256/apps/veskor-lumivo.png ./usr/share/icons/hicolor/48x48/apps/veskor-lumivo.png \
  ./usr/share/doc/veskor-lumivo-gui/copyright ./usr/share/doc/veskor-lumivo-gui/changelog.Debian.gz
dpkg-deb -c "$cli" | grep -q veskor-lumivo-window && fail "the command package holds the window"

# A server's package brings no desktop: no Qt Gui or Widgets, no fonts, no opener.
cli_depends=$(dpkg-deb -f "$cli" Depends)
grep -qw libqt6core6 <<<"$cli_depends" || fail "the command package does not name Qt Core: $cli_depends"
grep -Eq 'libqt6(gui|widgets|dbus)|fonts-|xdg-utils|qt6-translations' <<<"$cli_depends" \
  && fail "the command package depends on the desktop: $cli_depends"
gui_depends=$(dpkg-deb -f "$gui" Depends)
for package in "veskor-lumivo (= " libqt6widgets6 libqt6core6 libcurl4 qt6-translations-l10n fonts-wqy-microhei xdg-utils; do
  grep -qF "$package" <<<"$gui_depends" || fail "the window's Depends lacks $package: $gui_depends"
done

dpkg-deb -x "$cli" "$work/root"
unit="$work/root/usr/lib/systemd/system/veskor-lumivo-watch@.service"
exec_start=$(grep '^ExecStart=' "$unit")
[ "$exec_start" = 'ExecStart=/usr/bin/veskor-lumivo watch --format=json -- %f' ] || fail "the unit runs: $exec_start"
command="$work/root/usr/bin/veskor-lumivo"
"$command" watch --help >/dev/null || fail "the packaged command does not run"
"$command" watch --encoding=utf-8 --no-log -- "$work/no such folder" >/dev/null 2>"$work/watch.err" && fail "watching a missing folder succeeded"
grep -q '无法监控' "$work/watch.err" || fail "watching a missing folder said: $(cat "$work/watch.err")"
ldd "$command" | grep -Eq 'libQt6(Gui|Widgets)' && fail "the command links Qt Gui or Widgets"

# The services' exposure, as systemd rates it from the unit alone.
index_unit="$work/root/usr/lib/systemd/system/veskor-lumivo-index@.service"
grep -qx 'ExecStart=/usr/bin/veskor-lumivo index -- %f' "$index_unit" || fail "the index unit runs: $(grep '^ExecStart=' "$index_unit")"
for rated in "$unit" "$index_unit"; do
  exposure=$(systemd-analyze security --offline=true "$rated" 2>/dev/null | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$exposure" ] || fail "systemd-analyze rated nothing for $(basename "$rated")"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 4.0) }' || fail "the exposure of $(basename "$rated") is $exposure"
done
# The unit's capabilities are enough to watch whole file systems and name
# the process of each change: the command run as the unit runs it.
if [ "$(id -u)" = 0 ]; then
  caps=$(sed -n 's/^CapabilityBoundingSet=//p' "$unit" | tr 'A-Z' 'a-z' | sed 's/cap_/+/g; s/ /,/g')
  mkdir "$work/watched"
  setpriv --bounding-set=-all,"$caps" --inh-caps=-all --no-new-privs --regid=adm --clear-groups \
    "$command" watch --no-log --format=json -- "$work/watched" >"$work/service.out" 2>"$work/service.err" &
  watcher=$!
  for _ in $(seq 100); do grep -q '监控中' "$work/service.err" && break; sleep 0.05; done
  # A writer that stays a moment, so its name can be read.
  bash -c ': >"$1/new.php"; sleep 2; true' _ "$work/watched" &
  writer=$!
  for _ in $(seq 100); do grep -q new.php "$work/service.out" && break; sleep 0.05; done
  kill -TERM "$watcher" "$writer"; wait "$watcher" || true
  grep -q '"process":{"pid":[0-9]*,"name":"bash","executable":"' "$work/service.out" \
    || fail "with the unit's capabilities the watch said: $(cat "$work/service.err" "$work/service.out")"
  # And the index's: it walks the tree, follows it and listens.
  index_caps=$(sed -n 's/^CapabilityBoundingSet=//p' "$index_unit" | tr 'A-Z' 'a-z' | sed 's/cap_/+/g; s/ /,/g')
  mkdir -m 0755 "$work/run" "$work/state"
  setpriv --bounding-set=-all,"$index_caps" --inh-caps=-all --no-new-privs \
    "$command" index --run-folder="$work/run" --state-folder="$work/state" -- "$work/watched" 2>"$work/index.err" &
  indexer=$!
  for _ in $(seq 100); do grep -q 'indexed' "$work/index.err" && break; sleep 0.05; done
  kill -TERM "$indexer"; wait "$indexer" || fail "the index ended with $?: $(cat "$work/index.err")"
  grep -q 'indexed .*: 1 entries' "$work/index.err" || fail "with the unit's capabilities the index said: $(cat "$work/index.err")"
  ls "$work/state"/index-*.snapshot >/dev/null || fail "the index was not saved on its stop"
fi

# Completion: the command's options, read from its help.
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion
  source "$1/usr/share/bash-completion/completions/veskor-lumivo"
  PATH="$1/usr/bin:$PATH"
  COMP_LINE="veskor-lumivo find --fo"; COMP_POINT=${#COMP_LINE}; COMP_WORDS=(veskor-lumivo find --fo); COMP_CWORD=2
  _veskor_lumivo veskor-lumivo --fo find
  echo "${COMPREPLY[*]}"' _ "$work/root")
[ "$completion" = "--force --format=" ] || fail "completing 'find --fo' gave: $completion"

logrotate -d -s "$work/logrotate.state" "$work/root/etc/logrotate.d/veskor-lumivo" 2>"$work/logrotate.log" \
  || fail "logrotate refuses its file: $(cat "$work/logrotate.log")"

# Purging removes the logs, in a root of its own.
dpkg_root="$work/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates" "$dpkg_root/var/log/veskor-lumivo" \
  "$dpkg_root/var/lib/veskor-lumivo"
touch "$dpkg_root/var/lib/dpkg/status" "$dpkg_root/var/log/veskor-lumivo/2026-12-13.log" \
  "$dpkg_root/var/lib/veskor-lumivo/index-0.snapshot"
dpkg --root="$dpkg_root" --force-script-chrootless --force-depends -i "$cli" >"$work/dpkg.log" 2>&1 \
  || fail "dpkg -i: $(cat "$work/dpkg.log")"
dpkg --root="$dpkg_root" --force-script-chrootless --force-depends --purge veskor-lumivo >>"$work/dpkg.log" 2>&1 \
  || fail "dpkg --purge: $(cat "$work/dpkg.log")"
[ -e "$dpkg_root/var/log/veskor-lumivo" ] && fail "purging left /var/log/veskor-lumivo"
[ -e "$dpkg_root/var/lib/veskor-lumivo" ] && fail "purging left /var/lib/veskor-lumivo"
[ -e "$dpkg_root/etc/logrotate.d/veskor-lumivo" ] && fail "purging left the logrotate file"

dpkg-deb -x "$gui" "$work/gui"
desktop-file-validate "$work/gui/usr/share/applications/veskor-lumivo.desktop" || fail "desktop-file-validate"
for deb in "$cli" "$gui"; do
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  grep -q '^E:' "$work/lintian.log" && fail "lintian reports errors for $(basename "$deb")"
done
echo "packages ok: $(basename "$cli") $(basename "$gui")"
