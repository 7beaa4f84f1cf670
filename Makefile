BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test

run:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target ormick-x64 ormick-popcnt ormick-avx2
	./$(BUILD)/ormick-x64

test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE bench
