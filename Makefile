# The two set-up commands: `make run` builds and starts the program, `make test`
# builds it and runs every test. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD)

run: build
	$(BUILD)/varnel

test: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)

bench: build
	VARNEL_E2E_BINARY=$(abspath $(BUILD))/tests/varnel-e2e scripts/with-display.sh node ui/e2e/desktop/bench.mjs
	cd ui && npm run --silent bench:photos
	cd ui && npm run --silent bench:trace
	cd ui && npm run --silent bench:pack
	cd ui && npm run --silent bench:pdf

clean:
	rm -rf $(BUILD)
