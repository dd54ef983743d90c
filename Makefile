# Velour: `make run` builds and starts the standalone app; `make test` builds and runs every test.
# Both install what is missing from Debian's packages first (as root, or through sudo).

BUILD       ?= build
JOBS        ?= $(shell nproc)
SITE_BASE   ?= https://velour.example
CMAKE_FLAGS ?=

BUILD_PACKAGES := cmake g++ make pkg-config python3 dpkg-dev juce-modules-source nlohmann-json3-dev \
	libgtest-dev libbenchmark-dev libcurl4-openssl-dev libjack-jackd2-dev libasound2-dev \
	libfreetype-dev libfontconfig1-dev libexpat1-dev libflac-dev libvorbis-dev libogg-dev lv2-dev libmpfr-dev
TEST_PACKAGES := jackd2 jack-tools jalv lilv-utils lv2file audacity qtractor xvfb xauth x11-utils xdotool imagemagick sox \
	sordi ecasound ffmpeg gstreamer1.0-plugins-bad gstreamer1.0-tools \
	clang-14 libclang-rt-14-dev llvm-14 clang-format-14 python3 procps file qemu-user
RUN_PACKAGES := xvfb

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
VERSION := $(shell sed -n "s/^project.Velour VERSION \\([0-9.]*\\).*/\\1/p" CMakeLists.txt)

STANDALONE := $(BUILD)/Velour_artefacts/Release/Standalone/Velour

.PHONY: all deps test-deps build build-for-test build-and-installs build-for-run test test-main asan-tree test-asan tsan-tree test-tsan test-package deb \
	arm64 arm64-deps test-arm64 win64 win64-deps win64-installer win64-for-test test-win64 cross-checks run install-plugins bench clean format \
	test-format verify-maths

all: build

# `cmake --build --target` builds several targets one after another: a tree is configured
# with the ones its stage needs as one target, velour_programs, which builds them side by side.
empty :=
space := $(empty) $(empty)
programs = -DVELOUR_PROGRAMS="$(subst $(space),;,$(strip $(1)))"

# Install only what is missing, so a prepared machine goes straight to the build;
# apt waits for the package lock, and our own apt runs take turns (make -j).
install_missing = tools/apt_install.sh $(1)

deps:
	$(call install_missing,$(BUILD_PACKAGES))

# The package stage's tools too, so that they come in while the test tree compiles.
test-deps: deps
	$(call install_missing,$(TEST_PACKAGES) $(PACKAGE_TOOLS))

# One tree serves `make run`, `make test` and `make deb`, compiled as Debian compiles the
# package (debian/buildflags.mk): the programs the tests run are the ones it ships, and
# the package build compiles again only what differs. CMake reads no CPPFLAGS: they join
# the compiler's flags, as debhelper's do.
include debian/buildflags.mk
build_flag = $$(dpkg-buildflags --get $(1))
LINUX_FLAGS = -DCMAKE_C_FLAGS="$(call build_flag,CFLAGS) $(call build_flag,CPPFLAGS)" \
	-DCMAKE_CXX_FLAGS="$(call build_flag,CXXFLAGS) $(call build_flag,CPPFLAGS)" \
	$(foreach kind,EXE SHARED MODULE,-DCMAKE_$(kind)_LINKER_FLAGS="$(call build_flag,LDFLAGS)") \
	-DCMAKE_BUILD_RPATH_USE_ORIGIN=ON -DCMAKE_VERBOSE_MAKEFILE=OFF

# A tree is configured once its packages are in (make -j).
configure-run: deps
configure-test: deps
configure-%:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELOUR_SITE_BASE="$(if $(filter test,$*),,$(SITE_BASE))" \
		-DVELOUR_SITE_BASE_FROM_ENV=$(if $(filter test,$*),ON,OFF) $(LINUX_FLAGS) $(CMAKE_FLAGS) >/dev/null

# Tests never reach the network: their build has no update site, but for a
# loopback server that a test names in VELOUR_TEST_SITE_BASE.
build-for-test: deps configure-test
	cmake --build $(BUILD) -j$(JOBS)

# The packages that only the tests and the cross builds use are fetched and installed
# while the test tree compiles: apt waits on the network and on the disk, the compiler
# on the cores. Our apt runs take turns among themselves (tools/apt_install.sh).
build-and-installs: deps
	$(MAKE) --no-print-directory -j4 build-for-test test-deps arm64-deps win64-deps

build-for-run: deps configure-run
	cmake --build $(BUILD) --target Velour_Standalone -j$(JOBS)

build: build-for-run

# Every stage in turn, then a table of each one's wall time (also on failure): the stages,
# and the trees built early beside them, are listed in tools/run_test_stages.sh.
test:
	@MAKE='$(MAKE)' tools/run_test_stages.sh $(BUILD)

# The tests run the Debian tools installed above, before any version manager's shims
# on the PATH (a pyenv shim costs a third of a second each time a check starts Python).
TEST_ENV := env PATH=/usr/bin:/bin:$$PATH
# Most tests wait on servers, windows and clocks: twice as many at once as cores.
TEST_JOBS := $(shell echo $$(( $(JOBS) * 2 )))

test-main: test-deps build-for-test
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure --timeout 600 -j$(TEST_JOBS)

# The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# with every kept fuzz input replayed through its entry point, and the processor,
# editor and update check under ThreadSanitizer.
# Float-to-integer conversions out of range are undefined too, but not among the
# checks that "undefined" turns on.
# Clang builds these trees: its sanitizers are the ones GCC's are taken from, and it
# compiles the framework at -O0 in under half GCC's time. The shipped trees stay GCC's.
SAN_CONFIG := -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DVELOUR_SITE_BASE= -DVELOUR_SITE_BASE_FROM_ENV=ON $(CMAKE_FLAGS)
# Each tree runs the tests labelled for it (asan, tsan: tests/CMakeLists.txt says how).
SYMBOLIZER := external_symbolizer_path=/usr/lib/llvm-14/bin/llvm-symbolizer
ASAN_TARGETS := velour_dsp_tests vtk_update_tests velour_plugin_tests velour_update_check_tests \
	fuzz_replay_feed fuzz_replay_semver fuzz_replay_url fuzz_replay_state

asan-tree: test-deps
	cmake -S . -B $(BUILD)-asan $(SAN_CONFIG) -DVELOUR_SANITIZE=address,undefined,float-cast-overflow \
		$(call programs,$(ASAN_TARGETS)) >/dev/null
	cmake --build $(BUILD)-asan --target velour_programs -j$(JOBS)

test-asan: asan-tree
	cd $(BUILD)-asan && $(TEST_ENV) ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:$(SYMBOLIZER) \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$(SYMBOLIZER) \
		ctest -L asan -j$(TEST_JOBS) --output-on-failure --timeout 600

# The processor, its editor and the real-time paths run with the message
# thread, the audio thread and the update check at once in every host; the LV2's
# instances on several of a host's threads at once.
TSAN_TARGETS := velour_plugin_tests velour_update_check_tests velour_lv2_threads_test

tsan-tree: test-deps
	cmake -S . -B $(BUILD)-tsan $(SAN_CONFIG) -DVELOUR_SANITIZE=thread $(call programs,$(TSAN_TARGETS)) >/dev/null
	cmake --build $(BUILD)-tsan --target velour_programs -j$(JOBS)

test-tsan: tsan-tree
	cd $(BUILD)-tsan && $(TEST_ENV) TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:$(SYMBOLIZER) \
		ctest -L tsan -j$(TEST_JOBS) --output-on-failure --timeout 600

run: build-for-run
	$(STANDALONE)

# Copies the built plugins into the current user's plugin folders (tools/install_plugins.sh).
install-plugins: build-for-run
	cmake --build $(BUILD) --target Velour_VST3 Velour_LV2 Velour_CLAP -j$(JOBS)
	tools/install_plugins.sh $(BUILD)

# ---------------------------------------------------------------------------
# `make arm64`: the app, the plugins and the renderer for 64-bit ARM Linux, cross
# built in $(ARM64_BUILD) with Debian's cross compiler and arm64 libraries.
# `make test-arm64` runs the JUCE-free tests, the processor tests and the VST3
# host test on those programs through qemu-user, and compares the arm64
# renderer's output with the x86-64 one's, bit for bit.
ARM64_BUILD ?= build-arm64
ARM64_LIBS := libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev libjack-jackd2-dev \
	libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev libx11-dev libgtest-dev libbenchmark-dev libexpat1-dev libmpfr-dev
ARM64_PACKAGES := g++-aarch64-linux-gnu qemu-user file $(addsuffix :arm64,$(ARM64_LIBS))
ARM64_TARGETS := Velour_Standalone Velour_VST3 Velour_LV2 Velour_CLAP velour-render \
	velour_dsp_tests vtk_update_tests velour_plugin_tests velour_realtime_test velour_vst3_host_test velour_clap_host_test

arm64-deps: deps
	@dpkg --print-foreign-architectures | grep -qx arm64 || $(SUDO) dpkg --add-architecture arm64
	$(call install_missing,$(ARM64_PACKAGES))

arm64: arm64-deps
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
		-DVELOUR_SITE_BASE="$(SITE_BASE)" $(call programs,$(ARM64_TARGETS)) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(ARM64_BUILD) --target velour_programs -j$(JOBS)
	@file -L $(ARM64_BUILD)/Velour_artefacts/Release/Standalone/Velour \
		$(ARM64_BUILD)/Velour_artefacts/Release/VST3/Velour.vst3/Contents/aarch64-linux/Velour.so \
		$(ARM64_BUILD)/Velour_artefacts/Release/LV2/Velour.lv2/libVelour.so \
		$(ARM64_BUILD)/Velour_artefacts/Release/CLAP/Velour.clap \
		$(ARM64_BUILD)/tools/velour-render | sed 's/, BuildID.*//'

ARM64_CHECKS = $(TEST_ENV) tests/arm64/arm64_test.sh $(ARM64_BUILD) $(BUILD)

test-arm64: test-deps arm64 build-for-test
	$(ARM64_CHECKS)

# ---------------------------------------------------------------------------
# `make deb`: the Debian packages (velour, velour-lv2, velour-vst3, velour-clap) into dist/,
# built by dpkg-buildpackage with the same site address as any build. `make
# test-package` checks them, installs them, uses them and removes them again (root,
# or sudo).
PACKAGE_TOOLS := debhelper dpkg-dev lintian appstream desktop-file-utils groff-base xz-utils
DIST ?= dist

# The package is built in $(BUILD), configured for it by debhelper (without the pre-clean,
# which would delete the tree): after the tests' build only the update site compiles again.
deb: deps
	$(call install_missing,$(PACKAGE_TOOLS))
	dh_clean
	VELOUR_SITE_BASE="$(SITE_BASE)" VELOUR_BUILD_DIR="$(BUILD)" dpkg-buildpackage -b -nc -us -uc -j$(JOBS)
	mkdir -p $(DIST)
	rm -f $(DIST)/velour*.deb
	version=$$(dpkg-parsechangelog -S Version); arch=$$(dpkg --print-architecture); \
	for f in ../velour*_$${version}_$${arch}.deb ../velour_$${version}_$${arch}.buildinfo \
		../velour_$${version}_$${arch}.changes; do mv "$$f" $(DIST)/; done
	dh_clean
	@ls -l $(DIST)

test-package: test-deps deb build-for-test
	$(TEST_ENV) tests/package/package_test.sh $(DIST) $(BUILD)

# The house style, as .clang-format describes it, over the project's own C++ files.
FORMAT_FILES = $(shell find plugin vtk tools tests fuzz bench -name '*.cpp' -o -name '*.h')

format:
	$(call install_missing,clang-format-14)
	clang-format-14 -i $(FORMAT_FILES)

test-format:
	$(call install_missing,clang-format-14)
	clang-format-14 --dry-run --Werror $(FORMAT_FILES)

bench: build-for-test
	cmake --build $(BUILD) --target velour_bench velour_paired_bench -j$(JOBS)
	$(BUILD)/bench/velour_bench

# Every one of the 2^32 float arguments of each of the chain's maths functions against
# the correctly rounded value (MPFR where the C library's double is too close to call).
# Not part of `make test` (the README says how long it takes), which checks the kept hard
# cases and a million random arguments per function.
verify-maths: test-deps configure-test
	cmake --build $(BUILD) --target verify-maths -j$(JOBS)
	$(BUILD)/tools/maths/verify-maths

clean:
	rm -rf $(BUILD) $(ARM64_BUILD) $(WIN64_BUILD) $(DIST) obj-*-linux-gnu

# ---------------------------------------------------------------------------
# `make fuzz`: libFuzzer on the feed, version, address and state readers, in a
# clang tree of their own with address and undefined-behaviour checks. Each
# target runs FUZZ_SECONDS on a scratch corpus (new inputs go there; the seeds in
# fuzz/corpus and the findings in fuzz/findings stay as committed); a crash,
# timeout or leak fails the target, and the input that did it is copied into
# fuzz/findings/TARGET/ to be committed: `make test` replays every kept input.
# 240 s gives the state target a few hundred thousand runs; the framework's
# XML loop took about 46 thousand to find.
FUZZ_SECONDS       ?= 240
FUZZ_BUILD         ?= build-fuzz
FUZZ_TARGETS       := fuzz_feed fuzz_semver fuzz_url fuzz_state
FUZZ_BUILD_WRAPPER ?=
FUZZ_PACKAGES      := clang-14 libclang-rt-14-dev

.PHONY: fuzz fuzz-build

fuzz-build: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELOUR_FUZZ=ON -DVELOUR_SANITIZE=address,undefined -DVELOUR_WERROR=OFF \
		-DVELOUR_SITE_BASE= >/dev/null
	$(FUZZ_BUILD_WRAPPER) cmake --build $(FUZZ_BUILD) --target $(FUZZ_TARGETS) -j$(JOBS)

fuzz: fuzz-build
	@tools/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# ---------------------------------------------------------------------------
# `make win64`: the app, the VST3 and the renderer for Windows x86-64, cross built
# in $(WIN64_BUILD) with Debian's MinGW-w64 and statically linked. The libraries
# Debian has no MinGW build of are cross built first from Debian's own source
# packages into $(WIN64_BUILD)/deps/prefix. `make win64-installer` makes the
# installer in dist/. `make test-win64` runs the Windows programs under Wine.
WIN64_BUILD ?= build-win64
WIN64_PACKAGES := cmake make pkg-config g++-mingw-w64-x86-64-posix wine64 nsis libz-mingw-w64-dev dpkg-dev \
	juce-modules-source nlohmann-json3-dev libgtest-dev
WIN64_APP_TARGETS := Velour_Standalone Velour_VST3 Velour_CLAP velour-render
WIN64_TEST_TARGETS := velour_dsp_tests vtk_update_tests velour_plugin_tests velour_update_check_tests \
	velour_vst3_host_test velour_clap_host_test velour_quit_helper maths-digest velour_dsp_tests_avx2 maths-digest-avx2
WIN64_ENV := VELOUR_WINE_ROOT=$(abspath $(WIN64_BUILD))/wine

win64-deps:
	$(call install_missing,$(WIN64_PACKAGES))

# win64-configure-release: the shipped update site; win64-configure-test: none, but for
# a loopback server a test names (as the Linux test build).
win64-configure-%: win64-deps
	packaging/win64/build_deps.sh $(WIN64_BUILD)
	$(WIN64_ENV) cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
		-DVELOUR_WIN64_PREFIX=$(abspath $(WIN64_BUILD))/deps/prefix -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
		-DCMAKE_BUILD_TYPE=Release -DVELOUR_SITE_BASE="$(if $(filter test,$*),,$(SITE_BASE))" \
		-DVELOUR_SITE_BASE_FROM_ENV=$(if $(filter test,$*),ON,OFF) \
		$(call programs,$(WIN64_APP_TARGETS) $(if $(filter test,$*),$(WIN64_TEST_TARGETS))) $(CMAKE_FLAGS) >/dev/null

win64: win64-configure-release
	$(WIN64_ENV) cmake --build $(WIN64_BUILD) --target velour_programs -j$(JOBS)
	@file $(WIN64_BUILD)/Velour_artefacts/Release/Standalone/Velour.exe \
		$(WIN64_BUILD)/Velour_artefacts/Release/VST3/Velour.vst3/Contents/x86_64-win/Velour.vst3 \
		$(WIN64_BUILD)/Velour_artefacts/Release/CLAP/Velour.clap \
		$(WIN64_BUILD)/tools/velour-render.exe

# The installer that ships, and the one the tests install: built from the release
# configuration only.
WIN64_INSTALLER := $(DIST)/Velour-$(VERSION)-win64-setup.exe

win64-installer: win64
	@packaging/win64/make_installer.sh $(WIN64_BUILD) $(DIST) >/dev/null \
		|| { echo "make win64-installer: the installer could not be built"; exit 1; }
	@ls -l $(WIN64_INSTALLER)

# The release installer is made first and tested as it ships; then the same tree is
# configured for the tests (only the update site's file and the links change).
win64-for-test: win64-deps
	$(MAKE) --no-print-directory win64-installer
	$(MAKE) --no-print-directory win64-configure-test
	$(WIN64_ENV) cmake --build $(WIN64_BUILD) --target velour_programs -j$(JOBS)

# The Linux renderer is the reference the Windows renders are held against.
WIN64_CHECKS = $(TEST_ENV) tests/win64/win64_test.sh $(WIN64_BUILD) $(BUILD) $(WIN64_INSTALLER)

test-win64: test-deps win64-for-test build-for-test
	$(WIN64_CHECKS)

# The checks of the arm64 and Windows trees that `arm64` and `win64-for-test` built, side by
# side (tools/run_cross_checks.sh).
cross-checks: test-deps
	@$(TEST_ENV) tools/run_cross_checks.sh $(ARM64_BUILD) $(WIN64_BUILD) $(BUILD) $(WIN64_INSTALLER)
