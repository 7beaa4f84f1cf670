// Writes the interim built-in network (see interim_network.h) from the built-in
// parameter values. From the project root, after a build:
//   make test (or cmake --build build --target make_interim_network)
//   build/make_interim_network Source/eval/network_image.bin
// then rebuild (the image is read when network.cpp is compiled).
#include <cstdio>
#include <vector>

#include "eval/eval_params.h"
#include "frontend/settings.h"
#include "interim_network.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_interim_network FILE\n");
        return 2;
    }
    // "params.txt" would override the built-in values.
    if (FILE* f = std::fopen("params.txt", "r")) {
        std::fclose(f);
        std::fprintf(stderr, "run this without a params.txt in the working directory\n");
        return 1;
    }
    settings_init_defaults();
    eval_params_set();
    Network net;
    std::vector<float> block;
    if (!build_interim_network(&net, &block))
        return 1;
    if (!nn_write_file(&net, argv[1])) {
        std::fprintf(stderr, "can't write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
