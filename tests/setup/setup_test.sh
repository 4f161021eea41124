#!/usr/bin/env bash
# The set-up script's choices, with id, sudo, dpkg-query and apt-get replaced by doubles on a
# PATH that holds nothing else the script could reach: as root, through sudo, with neither;
# for the player's set and the developer's.
#   setup_test.sh path/to/scripts/setup.sh
set -euo pipefail
setup=$1
bash=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME UID SUDO(yes|no) APT_STATUS "INSTALLED PACKAGES" [SETS...]
# Leaves the status in $status, the output in $out and $err, and the calls the doubles saw, one
# a line, in $calls.
run() {
  name=$1 uid=$2 sudo=$3 apt_status=$4 installed=$5
  shift 5
  local dir=$work/$name bin=$work/$name/bin
  mkdir -p "$bin"
  for tool in env dirname mkdir cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!%s\necho %s\n' "$bash" "$uid" >"$bin/id"
  # dpkg-query -W -f=... PACKAGE: installed only when named in the list.
  printf '#!%s\ncase " %s " in *" ${!#} "*) printf "install ok installed" ;; *) exit 1 ;; esac\n' \
    "$bash" "$installed" >"$bin/dpkg-query"
  printf '#!%s\necho "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} apt-get $*" >>%q\necho "E: apt said no"\nexit %s\n' \
    "$bash" "$dir/calls" "$apt_status" >"$bin/apt-get"
  if [ "$sudo" = yes ]; then
    # Like sudo's env_reset: nothing of the caller's environment but PATH gets through.
    printf '#!%s\necho sudo >>%q\nexec env -i PATH="$PATH" "$@"\n' "$bash" "$dir/calls" >"$bin/sudo"
  fi
  chmod +x "$bin"/*
  : >"$dir/calls"
  status=0
  PATH=$bin ROWFALL_SETUP_LOG=$dir/setup.log DEBIAN_FRONTEND= \
    "$bash" "$setup" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  out=$(<"$dir/out") err=$(<"$dir/err") calls=$(<"$dir/calls")
}

fail() {
  echo "FAIL [$name]: $*" >&2
  echo "  status: $status" >&2
  echo "  stderr: $err" | sed '2,$s/^/          /' >&2
  echo "  calls:  $calls" | sed '2,$s/^/          /' >&2
  failures=$((failures + 1))
}
expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1"; }
expect_in() { [[ $2 == *"$3"* ]] || fail "$1 lacks '$3'"; }
expect_not_in() { [[ $2 != *"$3"* ]] || fail "$1 has '$3'"; }
expect_lines() { [ "$(printf '%s' "$2" | grep -c '')" -eq "$3" ] || fail "$1 is not $3 line(s)"; }
install_call() { printf '%s\n' "$calls" | grep ' apt-get install ' || true; }

player="g++ make cmake pkg-config libsdl2-dev libadplug-dev libpng-dev zlib1g-dev libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libebur128-dev libcurl4-openssl-dev nlohmann-json3-dev"

run everything-installed 1000 no 0 "$player"
expect_status 0
[ -z "$out$err$calls" ] || fail "something ran or printed"

run root 0 no 0 "${player/cmake/}" player
expect_status 0
expect_in calls "$calls" "DEBIAN_FRONTEND=noninteractive apt-get update"
expect_in calls "$calls" "DEBIAN_FRONTEND=noninteractive apt-get install"
expect_not_in calls "$calls" sudo
[ "$(install_call)" = "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends cmake -o DPkg::Lock::Timeout=300" ] ||
  fail "install call is not for the one missing package"
expect_lines stderr "$err" 1
expect_in stderr "$err" "cmake"
[ -z "$out" ] || fail "apt's output reached stdout"

run sudo 1000 yes 0 "" player
expect_status 0
[ "$(printf '%s\n' "$calls" | head -1)" = sudo ] || fail "apt-get ran without sudo"
expect_in calls "$(install_call)" "DEBIAN_FRONTEND=noninteractive apt-get install"
expect_lines stderr "$err" 1

run neither-root-nor-sudo 1000 no 0 "${player/libadplug-dev/}" player
expect_status 1
[ -z "$calls" ] || fail "apt-get ran"
expect_in stderr "$err" "  apt-get install -y -q --no-install-recommends libadplug-dev"
expect_lines stderr "$err" 2

run player-set 0 no 0 "" player
expect_in install "$(install_call)" "libsdl2-dev libadplug-dev libpng-dev"
for developer_only in clang clang-format libgtest-dev libgmock-dev libbenchmark-dev lintian debhelper; do
  expect_not_in install "$(install_call)" " $developer_only "
done

run player-set-by-default 0 no 0 ""
expect_in install "$(install_call)" "libsdl2-dev"
expect_not_in install "$(install_call)" "clang-format"

run developer-set 0 no 0 "" player developer
for package in libsdl2-dev clang clang-format libgtest-dev libgmock-dev libbenchmark-dev; do
  expect_in install "$(install_call)" " $package "
done
expect_not_in install "$(install_call)" " lintian "

run packager-set 0 no 0 "" player packager
for package in libsdl2-dev dpkg-dev debhelper lintian; do
  expect_in install "$(install_call)" " $package "
done
expect_not_in install "$(install_call)" " clang-format "

run web-set 0 no 0 "$player" player web
for package in emscripten dpkg-dev chromium chromium-driver python3-selenium; do
  expect_in install "$(install_call) " " $package "
done
expect_not_in install "$(install_call)" "libsdl2-dev"

run apt-fails 0 no 100 "" player
expect_status 100
expect_in stderr "$err" "E: apt said no"
expect_in stderr "$err" "$work/apt-fails/setup.log"

run unknown-set 0 no 0 "" player nonsense
expect_status 2
[ -z "$calls" ] || fail "apt-get ran"
expect_in stderr "$err" "nonsense"

[ "$failures" -eq 0 ] || exit 1
echo "setup.sh: all choices as expected"
