# Sourced by the build scripts: sets `launcher` to the CMake arguments that
# compile through ccache where it is installed, and nothing elsewhere. Paths
# below the checkout are hashed relative to it, so separate checkouts of the
# tree share one cache.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
