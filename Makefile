# Thin wrappers around CMake; every target installs what is missing first.
BUILD := build
JOBS := $(shell nproc)
# The unit and window tests, built with sanitizers in a tree of their own ($$dir).
SANITIZED_TESTS := cmake --build $$dir -j$(JOBS) --target unit_tests gui_tests && \
	cd $$dir && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS) -R '^(unit|gui)$$'

.PHONY: deps build run test tidy-changed test-asan test-tsan bench format format-check clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@[ -e $(BUILD)/links.txt ] || cp dist/links.txt $(BUILD)/links.txt
	./$(BUILD)/murrowen

# Unformatted code fails the tests before anything is built; clang-tidy findings on the
# changed lines fail them after the build.
test: format-check build tidy-changed
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# clang-tidy (.clang-tidy) on the lines changed against origin/main, or the last commit.
tidy-changed: deps
	bash scripts/tidy-changed

# AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURROWEN_SANITIZE=address,undefined
	dir=build-asan && $(SANITIZED_TESTS)

test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURROWEN_SANITIZE=thread
	dir=build-tsan && $(SANITIZED_TESTS)

bench: build
	@bash scripts/install-deps --bench
	bash scripts/bench $(BUILD)/murrowen-bench $(BUILD)/bench-links.txt news wiki tag1
	bash scripts/bench-text $(BUILD)/murrowen-bench $(BUILD)/bench-log.txt
	bash scripts/bench-image $(BUILD)/murrowen-bench $(BUILD)/bench-photo.jpg
	bash scripts/bench-import $(BUILD)/murrowen-bench $(BUILD)/bench-bookmarks.html
	bash scripts/bench-copy $(BUILD)/murrowen-bench $(BUILD)/bench-copy-src.bin
	bash scripts/bench-start $(BUILD) $(BUILD)/bench-links.txt

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Lists every line clang-format would change and fails when there is one.
format-check: deps
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-tsan build-tidy
