# make run: set up, build and start the editor (files after -- are opened).
# make test: set up, build and run every suite.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test

.PHONY: run test deps web app test-app host-tests web-tests desktop-tests fuzz-replay fuzz crash-loop clean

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

# make crash-loop ROUNDS=200 [SEED=n]: type, save and kill -9 the real program at
# random moments, then check every file and restored text (bench/crash_loop.mjs).
ROUNDS ?= 200
crash-loop: test-app
	@ROUNDS=$(ROUNDS) $(if $(SEED),SEED=$(SEED)) bench/crash_loop.sh $(TEST_BUILD)

# make fuzz-replay: every kept corpus once through its target (also part of make test).
fuzz-replay: test-app
	@ctest --test-dir $(TEST_BUILD) -R '^fuzz_replay\.' --output-on-failure

# make fuzz FUZZ_TIME=60: each target under libFuzzer for
# FUZZ_TIME seconds from the kept seeds; new inputs go to $(FUZZ_BUILD)/corpus, findings to $(FUZZ_BUILD)/findings.
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_TARGETS ?= records command_args html_format tab_state window_state
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzz_targets
	@mkdir -p $(FUZZ_BUILD)/findings $(addprefix $(FUZZ_BUILD)/corpus/,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$t $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t -use_value_profile=1 -max_total_time=$(FUZZ_TIME) -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- 2>&1 | tee $(FUZZ_BUILD)/findings/$$t.log | grep -E '^#[0-9]+.*DONE|ERROR|SUMMARY' || true; \
	done; if ls $(FUZZ_BUILD)/findings/*-crash-* $(FUZZ_BUILD)/findings/*-leak-* $(FUZZ_BUILD)/findings/*-timeout-* $(FUZZ_BUILD)/findings/*-oom-* 2>/dev/null; then exit 1; fi

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(FUZZ_BUILD) web/dist

# Arguments after "make run --" are files, not targets.
%:
	@:
