# The commands people type; CMake does the building underneath.
MAKEFLAGS += --no-print-directory
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Each tree's build takes its own JOBS jobs, not a share of make's own when make test builds
# the trees side by side; nor the names of the directories its makes go through.
CMBUILD := MAKEFLAGS=--no-print-directory cmake --build
HOSTPKGS := cmake g++ make libgtest-dev
# con6-panel draws with ncurses; its tests render the screen with libvterm.
HOSTPKGS += libncurses-dev libvterm-dev
ARM := build-arm
# The board's binaries run under the statically linked emulator, sealed in a root of their own.
ARMPKGS := g++-arm-linux-gnueabihf qemu-user-static googletest
ASAN := build-asan
FUZZ := build-fuzz
FUZZPKGS := clang libclang-rt-14-dev
SAN := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZTIME := 600
BENCHPKGS := strace
# Debian's pdp10, which must load what con6-dump writes.
PEERPKGS := simh
# The signal tests watch con6-sim's system calls with strace.
PEERPKGS += strace

LINTPKGS := lintian
# The simulated machine's package names the libraries its programs link (dpkg-shlibdeps, and
# CPack finds the binaries to ask about with file); its test reads every installed manual page
# with man.
SIMDEBPKGS := dpkg-dev file
HOSTPKGS += man-db

.PHONY: all run check test testdeps builds fresh deps armdeps board deb deb-sim install uninstall fuzzdeps fuzz benchdeps bench peerdeps lintdeps lint clean

all: $(BUILD)/con6-sim

deps:
	@tools/deps $(HOSTPKGS)

$(BUILD)/con6-sim: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMBUILD) $(BUILD) -j $(JOBS)

# The board's console, cross-built; its tests run under qemu-arm.
armdeps: deps
	@tools/deps $(ARMPKGS)

board: $(ARM)/con6

# con6-watch draws with ncurses: the board's static libraries are fetched once into $(ARM)/curses.
$(ARM)/con6: armdeps
	@tools/armcurses $(ARM)/curses
	@cmake -S . -B $(ARM) -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMBUILD) $(ARM) -j $(JOBS)

# The guest the kernel tests boot: qemu-system-arm, and Debian's armhf kernel (with a Cortex-A9
# board's device tree) and static busybox, fetched once into $(ARM)/guest through an apt state of
# its own (tools/guest). dtc adds the on-chip RAM's node to the virt machine's tree.
GUESTPKGS := qemu-system-arm cpio device-tree-compiler
.PHONY: guest
guest: armdeps
	@tools/deps $(GUESTPKGS)
	@tools/guest $(ARM)/guest

deb: $(ARM)/con6
	@cd $(ARM) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(ARM)/con6_*_armhf.deb

# On a PC: the simulated machine's programs and their manual pages under PREFIX (DESTDIR
# honoured), and their package for this machine's architecture, beside the board's.
PREFIX := /usr/local
install: $(BUILD)/con6-sim
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# What make install put there, removed (the same PREFIX and DESTDIR); the tree must still be built.
uninstall:
	@DESTDIR="$(DESTDIR)" tools/uninstall $(BUILD) "$(PREFIX)"

deb-sim: $(BUILD)/con6-sim
	@tools/deps $(SIMDEBPKGS)
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(BUILD)/con6-sim_*.deb

# The packages lintian-clean: no error and no warning (the board's overrides say why).
lintdeps: deps
	@tools/deps $(LINTPKGS)

# lintian leaves its caches (mldbm-elf-*) in TMPDIR: give it one in the build tree.
lint: deb deb-sim lintdeps
	@rm -rf $(BUILD)/lint.tmp && mkdir -p $(BUILD)/lint.tmp
	@out=$$(TMPDIR=$(CURDIR)/$(BUILD)/lint.tmp lintian --fail-on error,warning $(ARM)/con6_*_armhf.deb $(BUILD)/con6-sim_*.deb 2>&1); rc=$$?; \
		rm -rf $(BUILD)/lint.tmp; \
		printf '%s\n' "$$out" | grep -v '^running with root privileges' | grep . ; \
		[ $$rc = 0 ] && echo "lintian: clean"; exit $$rc

# The whole project again with AddressSanitizer and UndefinedBehaviorSanitizer, at -O1 with line
# tables only: it builds in half the time of -O2 -g and its tests run as fast. Without the kernel
# boots and the bench, which its tests do not run.
$(ASAN)/con6-sim: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=$(SAN) -O1 -g1" \
		-DCON6_KERNEL=OFF -DCON6_IPO=OFF -DCON6_BENCH=OFF >/dev/null
	@$(CMBUILD) $(ASAN) -j $(JOBS)

# The fuzz target: clang's libFuzzer with the same sanitizers. make fuzz FUZZTIME=seconds
# (0: until stopped); the corpus grows in $(FUZZ)/corpus, findings land in $(FUZZ)/.
fuzzdeps: deps
	@tools/deps $(FUZZPKGS)

$(FUZZ)/fuzz6: fuzzdeps
	@cmake -S . -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCON6_FUZZ=ON -DCON6_TESTS=OFF "-DCMAKE_CXX_FLAGS=$(SAN) -fsanitize=fuzzer-no-link" >/dev/null
	@$(CMBUILD) $(FUZZ) --target fuzz6 -j $(JOBS)
	@$(CMBUILD) $(FUZZ) --target fuzzfmt -j $(JOBS)
	@$(CMBUILD) $(FUZZ) --target fuzzlink -j $(JOBS)

# The three targets side by side, each for FUZZTIME seconds: the console, the program-file
# decoders and the link's packet reader; each one's final counts, or its last lines and a failure.
fuzz: $(FUZZ)/fuzz6
	@mkdir -p $(FUZZ)/corpus $(FUZZ)/corpus-fmt $(FUZZ)/corpus-link
	@echo "fuzzing the console, the program-file decoders and the link's packet reader for $(FUZZTIME) s, side by side; logs in $(FUZZ)/fuzz.log, fuzzfmt.log, fuzzlink.log"
	@$(FUZZ)/fuzz6 -max_total_time=$(FUZZTIME) -print_final_stats=1 -artifact_prefix=$(FUZZ)/ \
		$(FUZZ)/corpus fuzz/seeds >$(FUZZ)/fuzz.log 2>&1 & a=$$!; \
	$(FUZZ)/fuzzfmt -max_total_time=$(FUZZTIME) -print_final_stats=1 -artifact_prefix=$(FUZZ)/fmt- \
		$(FUZZ)/corpus-fmt fuzz/formats-seeds >$(FUZZ)/fuzzfmt.log 2>&1 & b=$$!; \
	$(FUZZ)/fuzzlink -max_total_time=$(FUZZTIME) -print_final_stats=1 -artifact_prefix=$(FUZZ)/link- \
		$(FUZZ)/corpus-link fuzz/link-seeds >$(FUZZ)/fuzzlink.log 2>&1 & c=$$!; \
	rc=0; for j in "$$a fuzz console" "$$b fuzzfmt decoders" "$$c fuzzlink link"; do \
		set -- $$j; \
		if wait $$1; then echo "$$3 ($(FUZZ)/$$2.log):"; \
			grep -a -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' $(FUZZ)/$$2.log; \
		else echo "$$3 ($(FUZZ)/$$2.log) failed:"; tail -40 $(FUZZ)/$$2.log; rc=1; fi; \
	done; exit $$rc

# System calls and time per key against the floor of the terminal, on 100,000 keys, and the
# cost of a full-core load and dump; the tables go into docs/PERFORMANCE.md with the run's date.
benchdeps: deps
	@tools/deps $(BENCHPKGS)

bench: $(BUILD)/con6-sim benchdeps
	@cut -d' ' -f1-3 /proc/loadavg >$(BUILD)/bench.load
	@$(BUILD)/bench6 $(BUILD)/con6-sim $(BUILD)/floor6 >$(BUILD)/bench.out
	@cat $(BUILD)/bench.out
	@tools/perfdoc $(BUILD)/bench.out "$$(cat $(BUILD)/bench.load)" >docs/PERFORMANCE.md.new && \
		mv docs/PERFORMANCE.md.new docs/PERFORMANCE.md && echo "wrote docs/PERFORMANCE.md"

# Always rebuilt: make decides nothing, CMake does.
.PHONY: $(BUILD)/con6-sim $(ARM)/con6 $(ASAN)/con6-sim $(FUZZ)/fuzz6

# Builds only the console it runs, not the tests.
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@$(CMBUILD) $(BUILD) -j $(JOBS) --target con6-sim
	@$(BUILD)/con6-sim

peerdeps:
	@tools/deps $(PEERPKGS)

# The fast loop: the host build and its tests in seconds, without the slow suites (the soak, the
# board's binaries under qemu-arm, the kernel boots); make test runs those too.
SLOW := ^(soak|board|kernel)\.
check: $(BUILD)/con6-sim peerdeps
	@cd $(BUILD) && ctest -j $(JOBS) -E '$(SLOW)' --output-on-failure --progress

# Everything make test needs installed at once, before anything runs side by side: apt-get
# takes one install at a time.
TESTPKGS = $(HOSTPKGS) $(ARMPKGS) $(FUZZPKGS) $(GUESTPKGS) $(PEERPKGS) $(LINTPKGS) $(SIMDEBPKGS)
testdeps:
	@tools/deps $(TESTPKGS)

# The four trees and the guest built side by side (make builds), each tree with JOBS jobs, so
# that one's configuring, linking or fetching leaves the processors to the others (each one's
# output shown whole once it is done); then the three suites side by side, and beside them, at a
# lower priority so that no test waits for them, the packages checked and the fuzzers run (on
# what the tests leave of the processors). The packages, the fuzz targets and every suite run,
# whichever fails: the failures of all are told at the end.
builds: testdeps
	@$(MAKE) -j5 -Otarget $(BUILD)/con6-sim $(ARM)/con6 $(ASAN)/con6-sim $(FUZZ)/fuzz6 guest

test: builds
	@nice -n 19 $(MAKE) --no-print-directory fuzz FUZZTIME=20 >$(FUZZ)/test-fuzz.out 2>&1 & f=$$!; \
		nice -n 10 $(MAKE) --no-print-directory lint >$(BUILD)/test-lint.out 2>&1 & l=$$!; \
		tools/suites $(JOBS) $(BUILD) $(ARM) $(ASAN); rc=$$?; \
		lint=0; wait $$l || lint=1; cat $(BUILD)/test-lint.out; \
		fuzz=0; wait $$f || fuzz=1; cat $(FUZZ)/test-fuzz.out; \
		[ $$lint = 0 ] || echo "make test: the packages are not lintian-clean (above)" >&2; \
		[ $$fuzz = 0 ] || echo "make test: the fuzz targets found a fault (above)" >&2; \
		[ $$lint$$fuzz = 00 ] && exit $$rc; exit 1

# A maintainer's check before CI, not part of make test: make test on a clean clone of HEAD in a
# fresh minimal Debian chroot (debootstrap, the host's release and mirror, no recommended
# packages, no /dev/mem), under $(BUILD)/fresh; as root.
# debootstrap checks the release's signature with Debian's keys, which it only recommends.
FRESHPKGS := debootstrap debian-archive-keyring git
fresh: deps
	@tools/deps $(FRESHPKGS)
	@tools/fresh $(BUILD)/fresh $(JOBS)

clean:
	rm -rf $(BUILD) build-arm build-asan build-fuzz
