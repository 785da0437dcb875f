# Sourced by the benchmark scripts: the build they time. BUILD_DIR (default
# build/bench) is configured like the bench preset when new and the targets
# named are brought up to date; with NO_BUILD=1 BUILD_DIR/bin is taken as it
# stands (to time a copy of an older build). Sets `build` and `bin`.
#
#   repo=TOP; source bench/bench_build.sh; bench_build TARGET...
bench_build() {
  build="${BUILD_DIR:-$repo/build/bench}"
  bin="$build/bin"
  [[ -z ${NO_BUILD:-} ]] || return 0
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUARNO_BENCH=ON -DQUARNO_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j3 --target "$@" >/dev/null
}
