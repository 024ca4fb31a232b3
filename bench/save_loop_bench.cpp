// Saves snippets one after another, COUNT times or until killed: the victim
// of the kill -9 run in bench/heavy_data. Uses the HOME it is given.
//   build/bench/save_loop_bench [COUNT]
#include "core/log.h"
#include "core/snippets.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : -1;
    for (long i = 0; count < 0 || i < count; ++i) {
        const std::string title = "saved " + std::to_string(i % 50);
        if (auto saved = kavri::save_snippet({title, std::string(400, 'x'), std::nullopt}); !saved)
            kavri::log_error("save_loop_bench: " + saved.error());
    }
    return 0;
}
