// The seeded generator. The draw is done here rather than by std::uniform_int_distribution,
// whose algorithm differs between standard libraries, so a seed gives the same sequence anywhere.
#include "random.h"

#include "clock.h"

namespace rtl {

Random::Random() : m_engine(0) {}

void Random::seed(std::uint32_t value) {
    m_engine.seed(value);
}

void Random::randomize() {
    const auto epoch = static_cast<std::uint64_t>(clock().epochMs());
    const std::uint64_t tick = clock().tickCount();
    std::seed_seq sequence{std::uint32_t(epoch), std::uint32_t(epoch >> 32), std::uint32_t(tick),
                           std::uint32_t(tick >> 32)};
    m_engine.seed(sequence);
}

int Random::next(int range) {
    if (range <= 0)
        return 0;
    const auto bound = static_cast<std::uint32_t>(range);
    // Rejects the lowest 2^32 mod bound values so that every remainder is equally likely.
    const std::uint32_t threshold = (0u - bound) % bound;
    std::uint32_t value = 0;
    do {
        value = static_cast<std::uint32_t>(m_engine());
    } while (value < threshold);
    return static_cast<int>(value % bound);
}

Random& random() {
    static Random generator;
    return generator;
}

} // namespace rtl
