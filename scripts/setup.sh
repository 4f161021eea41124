#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing:
#   scripts/setup.sh player                      building and playing the game (./run.sh)
#   scripts/setup.sh player developer packager   and the tests, benchmarks and checks, and
#                                                building and checking the packages (the
#                                                game's and the board's)
#   scripts/setup.sh ... web                     and the web version's build and its browser
#                                                tests
#   scripts/setup.sh ... board                   and rowfall-board, the shared board of best
#                                                scores, its tests and benchmarks (./test.sh
#                                                asks for all five)
# As root it runs apt-get itself; otherwise through sudo; with neither it prints the one command
# to run as root and exits 1. apt's output goes to a log file, shown only when apt fails.
set -euo pipefail

# One set a line: name, then its packages.
declare -A package_sets=(
  [player]="g++ make cmake pkg-config libsdl2-dev libadplug-dev libpng-dev zlib1g-dev libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libebur128-dev libcurl4-openssl-dev nlohmann-json3-dev"
  [developer]="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format imagemagick libegl-mesa0 libgl1-mesa-dri xvfb xdotool x11-utils ffmpeg weston hyperfine"
  [packager]="dpkg-dev debhelper lintian libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev zlib1g-dev"
  [web]="emscripten dpkg-dev chromium chromium-driver python3-selenium"
  [board]="g++ make cmake pkg-config libboost-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libpq-dev postgresql zlib1g-dev curl wrk"
)

log=${ROWFALL_SETUP_LOG:-"$(cd "$(dirname "$0")/.." && pwd)/build/setup.log"}

[ $# -gt 0 ] || set -- player
wanted=()
for set_name in "$@"; do
  if [ -z "${package_sets[$set_name]+set}" ]; then
    echo "setup.sh: unknown package set '$set_name' (known: ${!package_sets[*]})" >&2
    exit 2
  fi
  read -ra packages <<<"${package_sets[$set_name]}"
  wanted+=("${packages[@]}")
done

missing=()
for p in "${wanted[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
# Waits for another apt (an unattended upgrade, say) to finish instead of failing at once.
wait_for_lock=(-o DPkg::Lock::Timeout=300)
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null; then
  # sudo resets the environment; env passes the setting through to apt-get.
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "setup.sh: missing Debian packages; run this as root, then try again:" >&2
  echo "  ${install[*]}" >&2
  exit 1
fi

mkdir -p "$(dirname "$log")"
echo "Installing Debian packages: ${missing[*]} (log: $log)" >&2
status=0
{
  "${as_root[@]}" apt-get update -q "${wait_for_lock[@]}" &&
    "${as_root[@]}" "${install[@]}" "${wait_for_lock[@]}"
} >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  echo "setup.sh: apt-get failed (status $status); its output is above and in $log" >&2
  exit "$status"
fi
