# Sourced by the scripts that build in steps: their progress lines, the
# locks by which runs at once take turns, and the builds of Debian's source
# packages that they keep in a cache folder.

earth_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
earth_started=$SECONDS

# step WHAT...: a progress line with the seconds since the script began.
step() { echo "== $* ($((SECONDS - earth_started)) s)"; }

# take_turns FD FILE WHAT: locks FILE through descriptor FD, waiting with a
# progress line every 10 s while another run, doing WHAT, holds it. The lock
# lasts while FD is open: to the end of the script, or of the $(...) that
# took it.
take_turns() {
  eval "exec $1>\"\$2\""
  flock -n "$1" || "$earth_scripts/progress" "waiting for $3" /dev/null flock "$1"
}

# The cached builds' recipe, part of each cache folder's name: raised when
# the way they are built changes, so that no run uses a build made the old
# way. 2: the cache folder is mapped away in every file name they hold.
earth_cache_recipe=2

# build_source CACHE PACKAGE SUFFIX CMAKE-OPTION...: builds Debian's source
# package PACKAGE, of the version apt-cache names, with CMake and the options
# given (the toolchain among them) into CACHE/PACKAGE-VERSION-SUFFIX-rRECIPE
# once, and prints that folder's install prefix. Runs at once take turns
# through CACHE/build.lock. What it compiles names that folder "PACKAGE" in
# its file names, so that no binary linking it holds the builder's home.
build_source() {
  local cache=$1 package=$2 version
  version=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | head -n 1)
  local dir=$cache/$package-$version$3-r$earth_cache_recipe
  shift 3
  mkdir -p "$cache"
  take_turns 9 "$cache/build.lock" "another run's build in $cache"
  if [ ! -f "$dir/prefix/.complete" ]; then
    echo "Building $package $version in $dir (the first run only)" >&2
    rm -rf "$dir"
    mkdir -p "$dir/src"
    # This runs inside $(...), where set -e does not hold: the steps stop at
    # the first that fails, so that a broken build is never marked finished.
    local source log=$dir/build.log map="-ffile-prefix-map=$dir=$package"
    { (cd "$dir/src" && apt-get source -qq "$package=$version") >"$log" 2>&1 &&
      source=$(find "$dir/src" -mindepth 1 -maxdepth 1 -type d | head -n 1) &&
      CFLAGS="$map" CXXFLAGS="$map" "$earth_scripts/progress" "configuring $package" "$log" \
        cmake -S "$source" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/prefix" "$@" &&
      "$earth_scripts/progress" "building $package" "$log" cmake --build "$dir/build" -j "$(nproc)" &&
      cmake --install "$dir/build" >>"$log" 2>&1; } ||
      { echo "Building $package failed; see $dir/build.log" >&2; return 1; }
    touch "$dir/prefix/.complete"
  fi
  echo "$dir/prefix"
}
