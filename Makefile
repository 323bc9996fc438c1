BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test bench clean

all: build

deps:
	@./tools/install-deps.sh

# Ninja and Clang (with its precompiled headers) and LLVM's linker make the
# build several times quicker than Make and GCC; either pair builds it.
$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja") \
	  $$(command -v clang++ >/dev/null 2>&1 && echo "-DCMAKE_CXX_COMPILER=clang++")

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./tools/run.sh $(BUILD_DIR)/tarvelo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# Tarvelo side by side with a bare Qt panel (see bench/Bench.cpp); takes a
# few minutes per round.
bench: build
	@./tools/install-deps.sh bench
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tarvelo-floor tarvelo-bench
	$(BUILD_DIR)/bench/tarvelo-bench --tarvelo $(BUILD_DIR)/tarvelo \
	  --floor $(BUILD_DIR)/bench/tarvelo-floor --rounds $${ROUNDS:-3} \
	  $${BEFORE:+--before $$BEFORE}

clean:
	rm -rf $(BUILD_DIR)
