# The commands people type; CMake does the building underneath.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)
HOSTPKGS := cmake g++ make libgtest-dev
ARM := build-arm
ARMPKGS := g++-arm-linux-gnueabihf qemu-user googletest

.PHONY: all run test deps armdeps board deb clean

all: $(BUILD)/con6-sim

deps:
	@tools/deps $(HOSTPKGS)

$(BUILD)/con6-sim: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The board's console, cross-built; its tests run under qemu-arm.
armdeps: deps
	@tools/deps $(ARMPKGS)

board: $(ARM)/con6

$(ARM)/con6: armdeps
	@cmake -S . -B $(ARM) -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(ARM) -j $(JOBS)

deb: $(ARM)/con6
	@cd $(ARM) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(ARM)/con6_*_armhf.deb

# Always rebuilt: make decides nothing, CMake does.
.PHONY: $(BUILD)/con6-sim $(ARM)/con6

run: $(BUILD)/con6-sim
	@$(BUILD)/con6-sim

test: $(BUILD)/con6-sim $(ARM)/con6
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ARM) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-arm build-asan build-fuzz
