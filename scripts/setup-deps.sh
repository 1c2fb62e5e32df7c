#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running the program needs.
# Idempotent: does nothing when all packages are present. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config git
  # Qt 6 (widgets, network, D-Bus, multimedia) and the resource compiler
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6 qt6-image-formats-plugins
  libgl-dev
  # sounds: decoded by libmpg123, played through Qt Multimedia's audio output; the GStreamer
  # plug-in sets a desktop has (its video players bring libav and bad) are installed too, so
  # that the tests meet the machine users have
  libmpg123-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # X11 through xcb
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-keysyms1-dev libxcb-xinput-dev
  libxkbcommon-dev
  # zlib, OpenSSL (the openssl command makes the HTTPS tests' certificates)
  zlib1g-dev libssl-dev openssl
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # end-to-end tests: X server, window manager, players and media tools
  xvfb xauth openbox wmctrl x11-utils xdotool mpv ffmpeg dbus dbus-x11 imagemagick
  # the chat window's end-to-end test: an IRC server run on loopback
  ngircd
  # the IRC announcements' end-to-end test: a headless IRC client with its FIFO plug-in
  weechat-headless weechat-plugins
  # ... and HexChat over D-Bus (that case runs only as an unprivileged user: HexChat refuses root)
  hexchat
  # run time
  ca-certificates shared-mime-info desktop-file-utils tzdata
  # Japanese, Chinese and Korean titles drawn as letters, not boxes
  fonts-noto-cjk
  # the window tests lay every window out under both of these sans fonts (the default of many
  # desktops), whichever the machine prefers
  fonts-dejavu-core fonts-noto-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
