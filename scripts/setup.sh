#!/usr/bin/env bash
# Shared set-up of ./run and ./test: install missing Debian packages, configure, build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${BREVINOR_PRESET:-default}

install_missing() {
    local list=${1:-$root/scripts/packages.txt}
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < "$list"
    ((${#missing[@]})) || return 0
    echo "Installing: ${missing[*]}" >&2
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# With a target name, only what that target needs (./run: the suite without its tests). The
# preset is BREVINOR_PRESET's (default), or `preset=NAME configure_and_build` for one call.
configure_and_build() {
    cd "$root"
    local dir="build/$preset"
    # BRV_WERROR (./test sets it) is kept in the build's cache; a build without it keeps the
    # cache's value, so that ./run and ./test share one build.
    local werror=()
    [[ -n "${BRV_WERROR:-}" ]] && werror=(-DBRV_WERROR="$BRV_WERROR")
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake --preset "$preset" "${werror[@]}" >&2 || return 1
    elif ((${#werror[@]})) && ! grep -qx "BRV_WERROR:BOOL=$BRV_WERROR" "$dir/CMakeCache.txt"; then
        cmake "${werror[@]}" "$dir" >&2 || return 1
    fi
    cmake --build "$dir" --parallel "${BRV_JOBS:-$(nproc)}" ${1:+--target "$1"} >&2 || return 1
    echo "$root/$dir"
}

# Sanitizer options of the sanitizer build, for the tests and the program alike: tests of
# refused allocations need a null from malloc; system libraries keep a few blocks for the
# whole process.
sanitizer_environment() {
    export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/cmake/lsan.supp}
}
