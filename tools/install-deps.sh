#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, as root.
# Packages already present are left alone; nothing is fetched when none is
# missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n
  libacl1-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  fonts-wqy-microhei xdg-utils
  e2fsprogs acl
  dpkg-dev file lintian desktop-file-utils inotify-tools
  bindfs help2man logrotate bash-completion systemd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 update -q
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
fi
