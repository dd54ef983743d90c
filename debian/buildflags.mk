# How Velour's programs are compiled, for the package and for every Linux build of
# the Makefile alike (dpkg-buildflags reads these): hardened, and without debug
# symbols, which nothing ships and which would only slow the build.
export DEB_BUILD_MAINT_OPTIONS = hardening=+all
export DEB_CFLAGS_MAINT_STRIP = -g
export DEB_CXXFLAGS_MAINT_STRIP = -g
