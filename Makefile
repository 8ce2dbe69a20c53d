# The commands people type; CMake does the building underneath.
BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)
HOSTPKGS := cmake g++ make libgtest-dev

.PHONY: all run test deps clean

all: $(BUILD)/con6-sim

deps:
	@tools/deps $(HOSTPKGS)

$(BUILD)/con6-sim: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Always rebuilt: make decides nothing, CMake does.
.PHONY: $(BUILD)/con6-sim

run: $(BUILD)/con6-sim
	@$(BUILD)/con6-sim

test: $(BUILD)/con6-sim
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-arm build-asan build-fuzz
