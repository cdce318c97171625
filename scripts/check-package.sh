#!/usr/bin/env bash
# Builds the Debian packages of a build folder into a scratch folder, unpacks
# them into a scratch root with `dpkg -x` and checks what an installation gets:
# the package fields and files, the menu entries and their icons, every program
# starting from the scratch root, and the station keeping its data in the
# user's folder when the program's folder (/usr/bin) is read-only.
#   scripts/check-package.sh BUILD-DIR [CPACK]
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD-DIR [CPACK]}" && pwd)
cpack=${2:-cpack}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/desk-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== cpack"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the packages"
fi
root=$scratch/root
mkdir -p "$root"

# package | programs in /usr/bin | menu entries | libraries it must depend on
packages=(
  "buildingdesk|buildingdesk doorsim|buildingdesk doorsim|libqt6sql6-sqlite libqt6widgets6 libqt6network6 libsodium libmdb"
  "brindle|brindle brindle-xls convsim|brindle convsim|libqt6widgets6 libqt6network6 libfreexl libzip"
)

for row in "${packages[@]}"; do
  IFS='|' read -r name programs entries needs <<<"$row"
  echo "== $name"
  debs=("$scratch/out/${name}_"*.deb)
  [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "$name: expected one ${name}_*.deb, found: ${debs[*]}"
  deb=${debs[0]}
  [[ $(dpkg-deb -f "$deb" Package) == "$name" ]] || fail "$name: wrong Package field"
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in $needs; do
    grep -Eq "(^|, )$lib[^ ,]*( |,|$)" <<<"$depends" || fail "$name: Depends lacks $lib: $depends"
  done
  # Everything under /usr; in /usr/bin exactly the programs, nothing from the
  # build's tests or benchmarks.
  listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  outside=$(grep -Ev '^\./(usr/.*)?$' <<<"$listing" || true)
  [[ -z $outside ]] || fail "$name: files outside /usr: $outside"
  bins=$(grep -E '^\./usr/bin/.+' <<<"$listing" | sed 's|^\./usr/bin/||' | sort | xargs)
  [[ $bins == $(tr ' ' '\n' <<<"$programs" | sort | xargs) ]] || fail "$name: /usr/bin holds '$bins', expected '$programs'"
  dpkg -x "$deb" "$root"

  for program in $programs; do
    missing=$(ldd "$root/usr/bin/$program" | grep 'not found' || true)
    [[ -z $missing ]] || fail "$program: libraries not found: $missing"
  done
  for entry in $entries; do
    file=$root/usr/share/applications/$entry.desktop
    [[ -f $file ]] || fail "$entry: no menu entry $file"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$file" || fail "$entry: desktop-file-validate refuses $file"
    else
      echo "note: desktop-file-validate is missing (desktop-file-utils); $entry.desktop is not validated"
    fi
    exec_line=$(sed -n 's/^Exec=//p' "$file")
    [[ " $programs " == *" ${exec_line%% *} "* ]] || fail "$entry: Exec runs '${exec_line%% *}', not a program of $name"
    icon=$(sed -n 's/^Icon=//p' "$file")
    for size in 16 32 48 64; do
      png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
      [[ -f $png ]] || fail "$entry: no ${size}x${size} icon $png"
      # A PNG's width and height are the 4-byte numbers at offsets 16 and 20.
      [[ $(head -c 8 "$png" | od -An -tx1 | xargs) == "89 50 4e 47 0d 0a 1a 0a" ]] || fail "$png is not a PNG"
      dims=$(od -An -j16 -N8 -tu1 "$png" | xargs)
      [[ $dims == "0 0 0 $size 0 0 0 $size" ]] || fail "$png is not ${size}x${size} ($dims)"
    done
  done
done

echo "== the programs start from the scratch root"
version=$(dpkg-deb -f "$scratch/out/"buildingdesk_*.deb Version)
# --version answers on a terminal without any display.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[[ $("${nodisplay[@]}" "$root/usr/bin/buildingdesk" --version) == "buildingdesk $version" ]] ||
  fail "buildingdesk --version"
[[ $("${nodisplay[@]}" "$root/usr/bin/brindle" --version) == "brindle $version" ]] || fail "brindle --version"
"$root/usr/bin/doorsim" --help | grep -q 'usage: doorsim' || fail "doorsim --help"
"$root/usr/bin/convsim" --help | grep -q -- '--address' || fail "convsim --help"

echo "== the station keeps its data in the user's folder"
# In a namespace of its own: the scratch root mounted read-only as /usr is on
# an installed system (even for root), and a network of its own so that the
# station's ports meet no other station on this machine.
home=$scratch/home
work=$scratch/work
mkdir -p "$home" "$work"
unshare -rmn bash -s "$root" "$home" "$work" <<'INNER' || fail "the station's first start from the package"
set -euo pipefail
root=$1 home=$2 work=$3
"$(command -v ip || echo /usr/sbin/ip)" link set lo up
mount --bind "$root" "$root"
mount -o remount,bind,ro "$root"
if touch "$root/usr/bin/.probe" 2>/dev/null; then
  echo "the scratch root is still writable" >&2
  exit 1
fi
cd "$work"
data=$home/.local/share/buildingdesk
mkdir -m 0700 "$home/run"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u DISPLAY -u WAYLAND_DISPLAY \
  HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/buildingdesk" >"$home/station.log" 2>&1 &
pid=$!
# The first start creates the database with its two operators, then waits in
# the sign-in window; it is ended here once the database is complete.
ready=0
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the station ended on its first start:" >&2
    cat "$home/station.log" >&2
    exit 1
  fi
  if [[ -e $root/usr/bin/MyData.GRes ]]; then
    kill "$pid"
    echo "the station put its database beside the program" >&2
    exit 1
  fi
  if [[ -f $data/MyData.GRes ]] && python3 - "$data/MyData.GRes" 2>/dev/null <<'PY'; then
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
sys.exit(0 if db.execute("SELECT COUNT(*) FROM Operator").fetchone()[0] == 2 else 1)
PY
    ready=1
    break
  fi
  sleep 0.1
done
kill "$pid"
wait "$pid" || true
if ((!ready)); then
  echo "no database with its operators in $data:" >&2
  ls -laR "$home" >&2
  cat "$home/station.log" >&2
  exit 1
fi
for dir in Log Debug save; do
  [[ -d $data/$dir ]] || { echo "no $dir folder in $data" >&2; exit 1; }
done
if [[ -n $(ls -A "$work") ]]; then
  echo "the station wrote into its working folder: $(ls -A "$work")" >&2
  exit 1
fi
INNER

echo "package check passed"
