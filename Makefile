# make run: set up, build and start the editor (files after -- are opened).
# make test: set up, build and run every suite.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test

.PHONY: run test deps web app test-app host-tests web-tests desktop-tests fuzz-replay clean

deps:
	@scripts/install-deps

web: deps
	@cd web && npm run --silent build

app: web
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF > /dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target quorvane

run: app
	@$(BUILD)/quorvane $(filter-out run,$(MAKECMDGOALS))

test-app: web
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON > /dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS)

test: test-app
	@scripts/run-tests $(TEST_BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) web/dist

# Arguments after "make run --" are files, not targets.
%:
	@:
