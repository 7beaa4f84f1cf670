BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS  ?= $(shell nproc)

.PHONY: run test windows

run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target ormick-x64 ormick-popcnt ormick-avx2
	./$(BUILD)/ormick-x64

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	@grep -q '^ORMICK_TESTS:INTERNAL=ON$$' $(BUILD)/CMakeCache.txt || \
		{ echo "make test needs GoogleTest: install it first (Debian/Ubuntu: apt-get install libgtest-dev)"; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE bench

windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target ormick-x64 ormick-popcnt ormick-avx2
