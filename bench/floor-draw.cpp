// The floor for draws and output: a plain C++ program, no Qt, that reads a
// table of tab-separated rows (item, scarcity, cost, weight), builds Vose's
// alias table from the weights and prints COUNT rows drawn from it as
// tab-separated lines. What drawing and printing cost with nothing else.
//
// With --dice N S instead of FILE it prints COUNT lines "Dice\tCommon\tT gp",
// T the total of N dice of S sides: the floor for a field that rolls dice.
//
// Usage: floor-draw FILE COUNT
//        floor-draw --dice N S COUNT
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string line; // "item\tscarcity\tcost\n", ready to print
    double weight;
};

std::vector<Row> readRows(const char *path)
{
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == '[')
            continue;
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == '\t')
                fields.emplace_back();
            else
                fields.back() += c;
        }
        fields.resize(std::max<std::size_t>(fields.size(), 4));
        const double weight = fields[3].empty() ? 1 : std::strtod(fields[3].c_str(), nullptr);
        rows.push_back({fields[0] + '\t' + fields[1] + '\t' + fields[2] + '\n', weight});
    }
    return rows;
}

// xoshiro256** seeded by splitmix64: a fast, good source of uniform draws.
class Random {
public:
    explicit Random(std::uint64_t seed)
    {
        for (std::uint64_t &word : m_state) {
            seed += 0x9e3779b97f4a7c15;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
            z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
            word = z ^ (z >> 31);
        }
    }
    double next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return double(result >> 11) * 0x1.0p-53;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t m_state[4];
};

// Vose's alias method: one uniform value picks a column, a second decides
// between the column's row and its alias.
struct Alias {
    std::vector<double> chance;
    std::vector<std::size_t> alias;

    explicit Alias(const std::vector<Row> &rows) : chance(rows.size()), alias(rows.size())
    {
        double total = 0;
        for (const Row &r : rows)
            total += r.weight;
        std::vector<std::size_t> small, large;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            chance[i] = rows[i].weight * double(rows.size()) / total;
            (chance[i] < 1 ? small : large).push_back(i);
        }
        while (!small.empty() && !large.empty()) {
            const std::size_t s = small.back(), l = large.back();
            small.pop_back();
            alias[s] = l;
            chance[l] -= 1 - chance[s];
            if (chance[l] < 1) {
                large.pop_back();
                small.push_back(l);
            }
        }
        for (std::size_t i : large)
            chance[i] = 1;
        for (std::size_t i : small)
            chance[i] = 1;
    }
    std::size_t draw(Random &random) const
    {
        const std::size_t column = std::size_t(random.next() * double(chance.size()));
        return random.next() < chance[column] ? column : alias[column];
    }
};

// COUNT totals of N dice of S sides, each die one uniform value.
int rollDice(int dice, int sides, long count)
{
    Random random(1);
    std::string out;
    out.reserve(1 << 20);
    char digits[16];
    for (long i = 0; i < count; ++i) {
        int total = 0;
        for (int d = 0; d < dice; ++d)
            total += int(random.next() * sides) + 1;
        out += "Dice\tCommon\t";
        out.append(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, total).ptr - digits));
        out += " gp\n";
        if (out.size() >= (1 << 20) - 4096) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::string(argv[1]) == "--dice")
        return rollDice(std::atoi(argv[2]), std::atoi(argv[3]), std::strtol(argv[4], nullptr, 10));
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s FILE COUNT\n       %s --dice N S COUNT\n", argv[0], argv[0]);
        return 2;
    }
    const std::vector<Row> rows = readRows(argv[1]);
    if (rows.empty()) {
        std::fprintf(stderr, "%s: no rows\n", argv[1]);
        return 2;
    }
    const Alias alias(rows);
    Random random(1);
    const long count = std::strtol(argv[2], nullptr, 10);
    std::string out;
    out.reserve(1 << 20);
    for (long i = 0; i < count; ++i) {
        out += rows[alias.draw(random)].line;
        if (out.size() >= (1 << 20) - 4096) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
