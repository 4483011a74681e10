#!/usr/bin/env bash
# Installs what building, running and testing Varnel needs, and nothing that is
# already there: Debian packages through apt-get, the interface's packages through npm ci.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config libglib2.0-dev-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libcurl4-openssl-dev zlib1g-dev libicu-dev nlohmann-json3-dev libcups2-dev libmicrohttpd-dev
  libgtest-dev googletest ca-certificates
  # tests: a display, a session bus, the WebKit driver, a browser, output readers
  xvfb xauth dbus dbus-x11 at-spi2-core webkit2gtk-driver chromium
  # tests: an XEmbed tray, synthetic clicks and keys, gdbus, a desktop-entry checker
  trayer xdotool libglib2.0-bin desktop-file-utils
  cups cups-client printer-driver-cups-pdf qpdf poppler-utils librsvg2-bin libxml2-utils pngcheck fonts-dejavu-core
  ghostscript fonts-urw-base35 netpbm unzip
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "Varnel's interface build needs Node.js 20 or newer; this machine has $(node --version)." >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.varnel-lock-hash
hash=$(sha256sum ui/package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$hash" ]; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  echo "$hash" > "$stamp"
fi
