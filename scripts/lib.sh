# Shared by the scripts in this folder. Source it; it leaves the shell in the project's root.
# shellcheck shell=bash
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

NATIVE_PACKAGES=(cmake ninja-build g++ googletest libstb-dev)
WIN32_PACKAGES=(g++-mingw-w64-i686-posix mingw-w64-tools libwine-dev wine wine32:i386)
SANITIZE_PACKAGES=(clang libclang-rt-dev llvm)

export WINEPREFIX="$PWD/build/wine" WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts, no desktop entries, and a crash ends the program instead of waiting in a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"

say() { printf '== %s\n' "$*"; }

fail() {
    printf '%s: %s\n' "$(basename "$0")" "$*" >&2
    exit 1
}

# Installs those of the given Debian packages that are missing.
need_packages() {
    command -v dpkg-query >/dev/null || fail "this script needs Debian 12; elsewhere, install the likes of: $*"
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    if ((EUID != 0)); then
        command -v sudo >/dev/null || fail "cannot install packages without root or sudo; please install: ${missing[*]}"
        as_root=(sudo)
    fi
    say "Installing ${missing[*]}"
    mkdir -p build
    {
        { [[ ${missing[*]} != *:i386* ]] || "${as_root[@]}" dpkg --add-architecture i386; } &&
            "${as_root[@]}" apt-get update &&
            "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    } >build/install.log 2>&1 || fail "could not install ${missing[*]}: see build/install.log"
}

# Some virtual machines cannot run 32-bit programs. There Wine runs under an emulator, with a 64-bit server.
WINE_LOADER=/usr/lib/wine/wine
EMULATED_LOADER=$PWD/build/emulated-wine

runs_32_bit_programs() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

make_emulated_loader() {
    say "This kernel runs no 32-bit programs: Wine will run under qemu-i386, and more slowly"
    need_packages gcc qemu-user wine64
    gcc -m32 -O2 -fPIC -shared -nostdlib -DWINE_LOADER="\"$WINE_LOADER\"" -DEMULATED_LOADER="\"$EMULATED_LOADER\"" \
        scripts/emulated_wine.c -o "$EMULATED_LOADER.so"
    # LD_PRELOAD cannot hold a path with spaces, so the library is found by its name.
    cat >"$EMULATED_LOADER" <<END
#!/bin/sh
exec qemu-i386 -E LD_LIBRARY_PATH="\${0%/*}" -E LD_PRELOAD="\${0##*/}.so" $WINE_LOADER "\$@"
END
    chmod +x "$EMULATED_LOADER"
}

wine_command() { if [[ -x $EMULATED_LOADER ]]; then echo "$EMULATED_LOADER"; else echo wine; fi; }

wine_prefix_is_ready() { [[ $WINEPREFIX/ready -nt scripts/emulated_wine.c ]]; }

# Makes the project's own Wine prefix on first use.
need_wine_prefix() {
    wine_prefix_is_ready && return
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        wine_prefix_is_ready && exit
        stop_wine_server
        runs_32_bit_programs || make_emulated_loader
        say "Making the Wine prefix in build/wine"
        "$(wine_command)" wineboot --init >build/wineboot.log 2>&1 9>&- ||
            fail "Wine could not start: see build/wineboot.log"
        wineserver --wait
        touch "$WINEPREFIX/ready"
    ) 9>build/wine.lock >&2
}

# Starts Wine's server and services unless they run. They stay for a minute after the last program, which saves
# seconds on each start, and they hold none of the caller's pipes, for which CTest would wait.
need_wine_server() {
    need_wine_prefix
    (
        flock 9
        if wineserver --persistent=60 9>&-; then "$(wine_command)" cmd /c exit 9>&-; fi
    ) 9>build/wine.lock </dev/null >/dev/null 2>&1 || true
}

stop_wine_server() { wineserver --kill 2>/dev/null || true; }

# build <preset> [<target>...]: quiet unless it fails.
build() {
    local preset=$1 log=build/$1.log
    shift
    say "Building $preset"
    mkdir -p build
    { cmake --preset "$preset" && cmake --build --preset "$preset" ${1:+--target "$@"}; } >"$log" 2>&1 || {
        grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 60 >&2
        fail "the $preset build failed: see $log"
    }
}
